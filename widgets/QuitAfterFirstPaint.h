#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

// Ends the event loop once a window has been painted for the first time, and tells on stdout when
// that was ("first-paint" and CLOCK_MONOTONIC in nanoseconds), for start-up measurements. It
// watches the paint events of every widget in the window, since a window whose children cover it
// wholly gets none of its own. Header-only, so that the benchmark's bare window uses it without
// linking anything of the program.
class QuitAfterFirstPaint : public QObject {
public:
    explicit QuitAfterFirstPaint(const QWidget& window)
        : window_(window)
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
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        return false;
    }

private:
    const QWidget& window_;
    bool painted_ = false;
};
