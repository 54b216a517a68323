#pragma once

#include "common/Family.h"

// What the poll knows of the servo behind the adapter. Owned by the servo session, which keeps
// the servo's name with the rest of its identity in its ServoInfo.
struct ServoState {
    bool pollBusy = false;        // a poll is under way, or the last poll's exchange failed
    bool servoPresent = false;    // the last completed poll saw a servo of family 850 or 855
    bool servoWasPresent = false; // servoPresent of the poll before
    Family family = Family::None;
};
