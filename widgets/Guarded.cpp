/*
 * Turns exceptions from event handlers into a message box. run calls the handler unprotected when
 * guardedLoopLevel already equals the thread's loop level, so the exception reaches the outer
 * guard; otherwise it records the level, catches and restores the outer level.
 */
#include "widgets/Guarded.h"

#include <QMessageBox>
#include <QThread>

#include <exception>

namespace {

// The event loop level of the innermost handler that is running guarded; -1 when none is.
thread_local int guardedLoopLevel = -1;

} // namespace

void showException(QWidget* parent, const QString& message)
{
    QMessageBox::critical(parent, QString::fromLatin1(kApplicationTitle), message);
}

void guard_detail::run(QWidget* parent, void (*call)(void*), void* handler)
{
    const int level = QThread::currentThread()->loopLevel();
    if (guardedLoopLevel == level) {
        call(handler);
        return;
    }
    const int outer = guardedLoopLevel;
    guardedLoopLevel = level;
    QString message;
    bool failed = false;
    try {
        call(handler);
    } catch (const std::exception& e) {
        failed = true;
        message = QString::fromUtf8(e.what());
    } catch (...) {
        failed = true;
    }
    // The level is restored before the box opens, since the box's own loop is deeper.
    guardedLoopLevel = outer;
    if (failed)
        showException(parent, message);
}
