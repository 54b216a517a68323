/*
 * Classifies identity replies by type code and version byte, formats the version, runs the poll's
 * identity exchange in its own buffers, and brings a freshly checked-out adapter into servo mode.
 * PrepareAdapterMode reads the 32-byte adapter state, switches only from mode 0, and then reads
 * the state again to confirm.
 */
#include "link/ServoIdentity.h"

#include "link/Protocol.h"

#include <algorithm>
#include <optional>

Family PollFamily(const IdentityReply& id)
{
    // The poll checks the version byte first. For example, {3,1,14,5} gives Full850 and {4,1,13,0}
    // gives None.
    if (id[2] != 14)
        return Family::None;
    if (id[0] == 3)
        return Family::Full850;
    if (id[0] == 4)
        return Family::Compact855;
    return Family::None;
}

Family ReadFamily(const IdentityReply& id)
{
    // Type 4 wins before the version check, so {4,1,13,0} gives Compact855 here. {2,1,14,0} gives
    // Legacy760.
    if (id[0] == 4)
        return Family::Compact855;
    if (id[2] != 14)
        return Family::None;
    if (id[0] == 3)
        return Family::Full850;
    if (id[0] == 2)
        return Family::Legacy760;
    return Family::None;
}

QString VersionText(const IdentityReply& id)
{
    // For example, {3,1,14,5} gives "V010E05".
    return QStringLiteral("V%1%2%3")
        .arg(id[1], 2, 16, QLatin1Char('0'))
        .arg(id[2], 2, 16, QLatin1Char('0'))
        .arg(id[3], 2, 16, QLatin1Char('0'))
        .toUpper();
}

bool ExchangePollIdentity(HidDevice& adapter, Report& request, Report& reply)
{
    request.fill(0);
    request[0] = proto::kOutReportId;
    request[1] = proto::kCmdIdentity;
    // Byte 4, the length field of a block frame, asks for the four identity bytes.
    request[4] = 4;
    if (!adapter.writeReport(request))
        return false;
    return adapter.readReportWithin(reply, proto::kQuickReplyMs);
}

bool PollReplyGood(const Report& reply)
{
    // Unlike ReportExchange's check, which accepts any nonzero status, this demands exactly 1.
    return reply[proto::kStatusByte] == 1 && reply[proto::kErrorByte] == 0;
}

IdentityReply IdentityOf(const Report& reply)
{
    IdentityReply id{};
    std::copy_n(reply.begin() + proto::kPayload, id.size(), id.begin());
    return id;
}

namespace {

// The adapter's mode, or nothing when no good reply filled the answer: a failed read must not
// be decided on stale bytes.
std::optional<std::uint8_t> readAdapterMode(ReportExchange& exchange, std::array<std::uint8_t, 32>& state)
{
    if (!exchange.readBlock(proto::kCmdAdapterState, 0, state))
        return std::nullopt;
    return state[0];
}

} // namespace

Preparation PrepareAdapterMode(ReportExchange& exchange)
{
    std::array<std::uint8_t, 32> state{};
    const auto mode = readAdapterMode(exchange, state);
    if (!mode)
        return Preparation::Failed;
    if (*mode != proto::kModeIdle)
        return *mode == proto::kModeServo ? Preparation::Ready : Preparation::Failed;
    // Sent as a block frame whose address high byte, 14, stands where the mode frame has the mode.
    exchange.writeBlock(proto::kCmdSetMode, static_cast<std::uint16_t>(proto::kModeServo << 8), state);
    const auto after = readAdapterMode(exchange, state);
    return after == proto::kModeServo ? Preparation::Switched : Preparation::Failed;
}
