/*
 * Lets a frameless window be dragged by its handles. Presses on a handle are caught by an event
 * filter. start first tries the platform's own move for the left button; otherwise it records the
 * button, the press point and the window position, and grabs the mouse. Moves then shift the
 * window until that button is released or is found no longer held.
 */
#include "widgets/WindowMover.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowMover::WindowMover(QWidget& window)
    : QObject(&window)
    , window_(window)
{
}

void WindowMover::addHandle(QWidget* handle)
{
    handle->installEventFilter(this);
}

bool WindowMover::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto& press = static_cast<const QMouseEvent&>(*event);
        // A release that never arrived (the grab was taken away) ends the earlier move.
        if (moving() && !(press.buttons() & button_))
            stop();
        if (!moving())
            start(static_cast<QWidget*>(watched), press);
        // Every press on a handle is consumed, so the handle's own click handling never runs.
        return true;
    }
    case QEvent::MouseMove: {
        if (!moving() || watched != handle_)
            return false;
        const auto& move = static_cast<const QMouseEvent&>(*event);
        if (!(move.buttons() & button_)) {
            stop();
            return true;
        }
        // The new position is the start position plus the mouse's travel. For example, a window at
        // (100,50) pressed at (500,300), with the mouse now at (520,310), goes to (120,60).
        window_.move(windowStart_ + move.globalPosition().toPoint() - pressGlobal_);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (moving() && watched == handle_ && static_cast<const QMouseEvent&>(*event).button() == button_)
            stop();
        return true;
    default:
        return false;
    }
}

void WindowMover::start(QWidget* handle, const QMouseEvent& press)
{
    if (press.button() == Qt::LeftButton) {
        QWindow* window = window_.windowHandle();
        // startSystemMove returns false where the platform offers no such move; the manual move
        // below then takes over.
        if (window && window->startSystemMove())
            return;
    }
    handle_ = handle;
    button_ = press.button();
    pressGlobal_ = press.globalPosition().toPoint();
    windowStart_ = window_.pos();
    // The grab keeps move and release events coming to the handle after the cursor leaves it.
    handle->grabMouse();
}

void WindowMover::stop()
{
    // The QPointer reads null if the handle was deleted during the move.
    if (handle_)
        handle_->releaseMouse();
    handle_ = nullptr;
    button_ = Qt::NoButton;
}
