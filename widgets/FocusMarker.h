#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// The window's own mark of the keyboard focus: an amber frame drawn around whichever control of
// the window has the focus. It lies over every control and lets the mouse through.
class FocusMarker : public QWidget {
    Q_OBJECT
public:
    explicit FocusMarker(QWidget& window);

    // The control the mark is around, or nullptr while no control of the window has the focus.
    QWidget* marked() const { return marked_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focus);

    QWidget& window_;
    QPointer<QWidget> marked_;
    // The marked control and its parents below the window: moving any of them (a page changes,
    // the window's content scrolls) moves the control.
    QList<QPointer<QWidget>> watched_;
};
