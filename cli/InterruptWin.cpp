#include "cli/Interrupt.h"

#include <QMetaObject>

#include <atomic>
#include <mutex>

#include <windows.h>

// Windows has no signals for a console program: Ctrl+C, Ctrl+Break and closing the console (or
// logging off, or shutting down) arrive as control events, each on a thread the system starts for
// it. They are counted and wake the event loop as the signals do on Linux.
namespace {

std::atomic<int> caught{0};
// The watch that the handler wakes; guarded, since the handler runs on a thread of its own.
std::mutex watchGuard;
InterruptWatch* watching = nullptr;

BOOL WINAPI onControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    caught.fetch_add(1);
    {
        const std::lock_guard lock(watchGuard);
        if (watching != nullptr)
            QMetaObject::invokeMethod(watching, &InterruptWatch::interrupted, Qt::QueuedConnection);
    }
    // After a closing console the process ends as soon as this returns, so it does not: the command
    // finishes as after Ctrl+C and the program ends on its own, within the few seconds Windows waits.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        ::Sleep(INFINITE);
    return TRUE;
}

} // namespace

struct InterruptWatch::Catcher {};

InterruptWatch::InterruptWatch(QObject* parent)
    : QObject(parent)
{
    caught.store(0);
    {
        const std::lock_guard lock(watchGuard);
        watching = this;
    }
    if (!::SetConsoleCtrlHandler(onControl, TRUE))
        qWarning("servoprog-cli: console control events cannot be caught; Ctrl+C will end the program at once");
}

InterruptWatch::~InterruptWatch()
{
    ::SetConsoleCtrlHandler(onControl, FALSE);
    const std::lock_guard lock(watchGuard);
    watching = nullptr;
}

int InterruptWatch::count() const
{
    return caught.load();
}
