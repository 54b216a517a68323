#pragma once

#include "session/ServoSession.h"

#include <QTimer>

// When the first poll goes out after the session asks for the poll.
enum class FirstPoll {
    AfterPeriod, // one period later, as the timer ticks
    AtOnce,      // from the event loop at once: a script has no reason to wait for the timer
};

// Runs `timer` every ServoSession::kPollPeriodMs while the session wants its poll
// (pollTimerWanted). What a tick does is the front end's: connect the timer's timeout to it.
void BindPollTimer(QTimer& timer, ServoSession& session, FirstPoll first = FirstPoll::AfterPeriod);
