/*
 * Turns SIGINT, SIGTERM and SIGHUP into a count and a wake-up of the Qt event loop. The handler
 * adds one to an atomic counter and writes a byte into a socket pair whose other end a
 * QSocketNotifier watches; the notifier's slot drains the bytes and emits interrupted(). The
 * constructor installs the handlers, starts a helper thread that unblocks the signals and waits on
 * a stop pipe, and then blocks the signals in the calling thread. The destructor undoes these
 * steps and ends the helper through the pipe.
 */
#include "cli/Interrupt.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array kWatched{SIGINT, SIGTERM, SIGHUP};

// What the handler may touch: a lock-free counter and the write end of the wake-up socket.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);
int wakeFd = -1;

void onSignal(int)
{
    // write() may change errno, and the code the signal interrupted may be about to read it.
    const int savedErrno = errno;
    caught.fetch_add(1, std::memory_order_relaxed);
    const char byte = 1;
    // Non-blocking: once the event loop has a byte to read, a lost one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &byte, 1);
    errno = savedErrno;
}

sigset_t watchedSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kWatched)
        sigaddset(&set, signal);
    return set;
}

} // namespace

struct InterruptWatch::Catcher {
    int wakeRead = -1;
    int stopRead = -1;
    int stopWrite = -1;
    std::array<struct sigaction, kWatched.size()> previous{};
    sigset_t previousMask{};
    std::thread thread;
};

InterruptWatch::InterruptWatch(QObject* parent)
    : QObject(parent)
{
    int wake[2] = {-1, -1};
    int stop[2] = {-1, -1};
    // Non-blocking, so a full socket never stalls the handler and the drain loop below stops at an
    // empty socket instead of waiting.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wake) != 0) {
        qWarning("servoprog-cli: signals cannot be caught; Ctrl-C will end the program at once");
        return;
    }
    if (::pipe2(stop, O_CLOEXEC) != 0) {
        qWarning("servoprog-cli: signals cannot be caught; Ctrl-C will end the program at once");
        ::close(wake[0]);
        ::close(wake[1]);
        return;
    }
    catcher_ = std::make_unique<Catcher>();
    catcher_->wakeRead = wake[1];
    catcher_->stopRead = stop[0];
    catcher_->stopWrite = stop[1];
    wakeFd = wake[0];
    caught.store(0);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kWatched.size(); ++i)
        ::sigaction(kWatched[i], &action, &catcher_->previous[i]);

    const sigset_t watched = watchedSet();
    // The thread starts before the calling thread blocks the signals, and it unblocks them itself,
    // so it stays able to take them; threads started later from the calling thread inherit the
    // blocked mask.
    catcher_->thread = std::thread([watched, stopRead = catcher_->stopRead] {
        ::pthread_sigmask(SIG_UNBLOCK, &watched, nullptr);
        char byte = 0;
        while (::read(stopRead, &byte, 1) < 0 && errno == EINTR) {
        }
    });
    ::pthread_sigmask(SIG_BLOCK, &watched, &catcher_->previousMask);

    notifier_ = new QSocketNotifier(catcher_->wakeRead, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        std::array<char, 16> bytes{};
        // Reads until the socket is empty, so several signals before one wake-up give a single
        // interrupted().
        while (::read(catcher_->wakeRead, bytes.data(), bytes.size()) > 0) {
        }
        emit interrupted();
    });
}

InterruptWatch::~InterruptWatch()
{
    if (!catcher_)
        return;
    // Signals sent to this thread alone while it kept them off arrive now, still counted.
    ::pthread_sigmask(SIG_SETMASK, &catcher_->previousMask, nullptr);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(catcher_->stopWrite, &byte, 1);
    catcher_->thread.join();
    for (std::size_t i = 0; i < kWatched.size(); ++i)
        ::sigaction(kWatched[i], &catcher_->previous[i], nullptr);
    delete notifier_;
    ::close(wakeFd);
    wakeFd = -1;
    for (const int fd : {catcher_->wakeRead, catcher_->stopRead, catcher_->stopWrite})
        ::close(fd);
}

int InterruptWatch::count() const
{
    return caught.load();
}
