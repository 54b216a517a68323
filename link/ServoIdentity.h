#pragma once

#include "common/Family.h"
#include "link/HidDevice.h"
#include "link/ReportExchange.h"

#include <QString>

#include <array>
#include <cstdint>

// The answer to the identity command: type code and three version bytes.
using IdentityReply = std::array<std::uint8_t, 4>;

// The family as the poll sees it: only type 3 and 4 with version byte 14 are servos.
Family PollFamily(const IdentityReply& id);
// The family as READ sees it: it also knows type 2, and takes type 4 whatever its version.
Family ReadFamily(const IdentityReply& id);
// "V" and the three version bytes in upper-case hexadecimal, e.g. V010E05.
QString VersionText(const IdentityReply& id);

// The poll's own identity exchange: request and reply live in buffers of the poll's own, so the
// shared report buffers of the commands stay untouched. False when the write or the read failed.
bool ExchangePollIdentity(HidDevice& adapter, Report& request, Report& reply);
// A poll reply counts only with status exactly 1 and no error.
bool PollReplyGood(const Report& reply);
IdentityReply IdentityOf(const Report& reply);

// The outcome of bringing a freshly checked-out adapter into the mode for work with a servo.
enum class Preparation {
    Failed,   // the adapter is in another mode, stayed in mode 0, or did not answer
    Ready,    // it was in mode 14 already
    Switched, // it was in mode 0 and is in mode 14 now
};
Preparation PrepareAdapterMode(ReportExchange& exchange);
