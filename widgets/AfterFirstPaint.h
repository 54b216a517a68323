#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

// Runs `then` once, as soon as a window has been painted for the first time: for work the window
// does not need on the screen, so that it does not delay the first frame. It watches the paint
// events of every widget in the window, since a window whose children cover it wholly gets none
// of its own. Header-only, so that the benchmark's bare window uses it without linking anything
// of the program.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(const QWidget& window, std::function<void()> then, QObject* parent = nullptr)
        : QObject(parent)
        , window_(window)
        , then_(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || painted_ || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != &window_)
            return false;
        painted_ = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // Queued, so that the whole first frame has been painted when it runs.
        QTimer::singleShot(0, this, then_);
        return false;
    }

private:
    const QWidget& window_;
    std::function<void()> then_;
    bool painted_ = false;
};
