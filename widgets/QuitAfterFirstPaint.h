#pragma once

#include "widgets/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QWidget>

#include <cstdio>
#include <ctime>

// Ends the event loop once a window has been painted for the first time, and tells on stdout when
// that was ("first-paint" and CLOCK_MONOTONIC in nanoseconds), for start-up measurements.
// Header-only, as AfterFirstPaint is.
class QuitAfterFirstPaint : public AfterFirstPaint {
public:
    explicit QuitAfterFirstPaint(const QWidget& window)
        : AfterFirstPaint(window, &tellAndQuit)
    {
    }

private:
    static void tellAndQuit()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::quit();
    }
};
