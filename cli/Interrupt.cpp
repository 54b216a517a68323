#include "cli/Interrupt.h"

#include <QSocketNotifier>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end, for the handler: a write is all a signal handler may safely do.
int wakeFd = -1;
int readFd = -1;
struct sigaction previousInt {};
struct sigaction previousTerm {};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &byte, 1);
}

} // namespace

InterruptWatch::InterruptWatch(QObject* parent)
    : QObject(parent)
{
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        qWarning("servoprog-cli: Ctrl-C cannot be caught; it will end the program at once");
        return;
    }
    wakeFd = fds[0];
    readFd = fds[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
    notifier_ = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(readFd, &byte, 1);
        emit interrupted();
    });
}

InterruptWatch::~InterruptWatch()
{
    if (notifier_ == nullptr)
        return;
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    delete notifier_;
    ::close(wakeFd);
    ::close(readFd);
    wakeFd = readFd = -1;
}
