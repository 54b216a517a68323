/*
 * Runs one poll. It asks the adapter for the servo's identity, updates the shared ServoState, and
 * when a servo has just appeared, it pauses and reads the whole block.
 */
#include "session/ServoPoll.h"

#include "link/Protocol.h"

std::optional<PollOutcome> ServoPoll::run(ReportExchange& exchange, ServoState& state)
{
    // An exchange that is not ready means no poll this round, and the state is not marked busy.
    if (!exchange.isReady()) {
        state.pollBusy = false;
        return std::nullopt;
    }
    state.pollBusy = true;
    if (!ExchangePollIdentity(*exchange.adapter(), request_, reply_))
        return std::nullopt;

    PollOutcome outcome;
    if (PollReplyGood(reply_)) {
        outcome.classified = true;
        outcome.identity = IdentityOf(reply_);
        state.family = PollFamily(outcome.identity);
        state.servoPresent = state.family != Family::None;
    } else {
        state.servoPresent = false;
    }

    // Only a change from absent to present counts as a plug-in, so the block is read once and not
    // on every poll.
    if (!state.servoWasPresent && state.servoPresent) {
        outcome.pluggedIn = true;
        exchange.pause(proto::kBlockPauseMs);
        // The block gets a buffer of its own: it is larger than a report.
        outcome.blockRead = exchange.readBlock(proto::kCmdReadBlock, 0, outcome.block);
    }
    outcome.removed = state.servoWasPresent && !state.servoPresent;
    state.servoWasPresent = state.servoPresent;
    state.pollBusy = false;
    return outcome;
}
