#include "session/ServoPoll.h"

#include "link/Protocol.h"

std::optional<PollOutcome> ServoPoll::run(ReportExchange& exchange, ServoState& state)
{
    if (!exchange.isReady()) {
        state.PollBusy = false;
        return std::nullopt;
    }
    state.PollBusy = true;
    if (!ExchangePollIdentity(*exchange.adapter(), request_, reply_))
        return std::nullopt;

    PollOutcome outcome;
    if (PollReplyGood(reply_)) {
        outcome.classified = true;
        outcome.identity = IdentityOf(reply_);
        state.ServoFamily = PollFamily(outcome.identity);
        state.ServoPresent = state.ServoFamily != Family::None;
    } else {
        state.ServoPresent = false;
    }

    if (!state.ServoWasPresent && state.ServoPresent) {
        outcome.pluggedIn = true;
        exchange.Sleep(proto::kBlockPauseMs);
        // The block gets a buffer of its own: it is larger than a report.
        outcome.blockRead = exchange.ReadServoBlock(proto::kCmdReadBlock, 0, outcome.block.data(), kParamBlockSize);
    }
    outcome.removed = state.ServoWasPresent && !state.ServoPresent;
    state.ServoWasPresent = state.ServoPresent;
    state.PollBusy = false;
    return outcome;
}
