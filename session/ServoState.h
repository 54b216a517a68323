#pragma once

#include "common/Family.h"

#include <QString>

// What the session knows of the servo behind the adapter, as the poll and READ found it. The
// session keeps the servo's name with the rest of its identity in its ServoInfo.
struct ServoState {
    bool pollBusy = false;        // a poll is under way, or the last poll's exchange failed
    bool servoPresent = false;    // the last completed poll saw a servo of family 850 or 855
    bool servoWasPresent = false; // servoPresent of the poll before
    Family family = Family::None;
    // The family of the page the servo's settings are shown on; None for a servo without a page
    // here (family 760, an 855 of a firmware the page does not know, a type of no family) and
    // while no servo is known.
    Family pageFamily = Family::None;
    // READ found a servo that has no page here, named so; empty when another servo is found.
    QString withoutPage;

    // Whatever servo answers the next poll is shown as a plug-in shows it.
    void forgetPresence()
    {
        servoPresent = false;
        servoWasPresent = false;
    }
    // No servo is known until a poll or READ names one: WRITE has no model to write into.
    void forget()
    {
        forgetPresence();
        family = Family::None;
        pageFamily = Family::None;
        withoutPage.clear();
    }
};
