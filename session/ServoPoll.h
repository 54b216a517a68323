#pragma once

#include "link/ReportExchange.h"
#include "link/ServoIdentity.h"
#include "params/ParamBlock.h"
#include "session/ServoState.h"

#include <optional>

// What one poll found, for the session to report.
struct PollOutcome {
    bool classified = false; // a good identity reply: the family's page is to be shown
    bool pluggedIn = false;  // edge from no servo to a servo
    bool removed = false;    // edge from a servo to none
    IdentityReply identity{};
    bool blockRead = false;  // on a plug-in: the parameter block arrived
    ParamBlockBytes block{};
};

// The periodic detection of the servo. It frames its identity request in buffers of its own and
// reads the parameter block only on the plug-in edge.
class ServoPoll {
public:
    // One poll. Nothing when the adapter is not ready or the identity exchange failed; after a
    // failed exchange pollBusy stays set and every other flag keeps its value.
    std::optional<PollOutcome> run(ReportExchange& exchange, ServoState& state);

private:
    Report request_{};
    Report reply_{};
};
