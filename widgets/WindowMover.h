#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;

// Moves a frameless window while a mouse button is held on one of its handles (header and
// footer pictures), as a title bar would. The left button is handed to the window manager's own
// move where the platform offers one; any other button, and the left one where the platform
// offers none (X11 window managers track only the left button), is followed here until the
// release of that very button.
class WindowMover : public QObject {
    Q_OBJECT
public:
    explicit WindowMover(QWidget& window);

    // Presses on `handle` start a move from now on.
    void addHandle(QWidget* handle);
    bool moving() const { return button_ != Qt::NoButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start(QWidget* handle, const QMouseEvent& press);
    void stop();

    QWidget& window_;
    QPointer<QWidget> handle_;
    Qt::MouseButton button_ = Qt::NoButton;
    QPoint pressGlobal_;
    QPoint windowStart_;
};
