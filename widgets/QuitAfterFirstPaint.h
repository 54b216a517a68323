#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <ctime>

// Installed on a window: ends the event loop once the window has been painted for the first
// time, and tells on stdout when that was ("first-paint" and CLOCK_MONOTONIC in nanoseconds), for
// start-up measurements. Header-only, so that the benchmark's bare window uses it without linking
// anything of the program.
class QuitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // Queued, so that the whole first frame has been painted when it runs.
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool painted_ = false;
};
