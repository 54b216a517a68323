/*
 * Follows pollTimerWanted: true starts the timer and false stops it.
 */
#include "session/PollTimer.h"

void BindPollTimer(QTimer& timer, ServoSession& session, FirstPoll first)
{
    timer.setInterval(ServoSession::kPollPeriodMs);
    QObject::connect(&session, &ServoSession::pollTimerWanted, &timer, [&timer, &session, first](bool running) {
        if (!running) {
            timer.stop();
            return;
        }
        timer.start();
        // AtOnce queues one poll on the session right away, besides the timer's own ticks.
        if (first == FirstPoll::AtOnce)
            QTimer::singleShot(0, &session, &ServoSession::poll);
    });
}
