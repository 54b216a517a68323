/*
 * Turns a command-line fault of the form KIND[=VALUE][@N][:COMMAND] into a SimFault. A regular
 * expression splits the text into up to four captures. The kind name is looked up in a fixed table
 * that also says whether that kind needs a value. Each number is then checked against its own
 * range by numberIn. Any failure returns nothing and puts a message quoting the whole text into
 * error.
 */
#include "sim/FaultOption.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

struct KindName {
    const char* name;
    SimFault::Kind kind;
    bool takesValue;
};

constexpr std::array<KindName, 5> kKinds{{
    {"no-reply", SimFault::Kind::NoReply, false},
    {"status0", SimFault::Kind::Status0, false},
    {"error", SimFault::Kind::ErrorByte, true},
    {"reply-byte", SimFault::Kind::ReplyByte, true},
    {"unplug", SimFault::Kind::Unplug, false},
}};

// A decimal number within [low, high], or nothing.
std::optional<int> numberIn(const QString& text, int low, int high)
{
    bool ok = false;
    // toInt also reports failure on overflow, so a twenty-digit N is rejected rather than wrapped
    // into range.
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<SimFault> ParseSimFault(const QString& text, QString& error)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([a-z0-9-]+)(?:=([0-9]+))?(?:@([0-9]+))?(?::([0-9]+))?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    const auto fail = [&](const QString& why) {
        error = QStringLiteral("bad fault \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    if (!match.hasMatch())
        return fail(QStringLiteral("expected KIND[=VALUE][@N][:COMMAND]"));

    const auto* kind = std::find_if(kKinds.begin(), kKinds.end(),
                                    [&](const KindName& k) { return match.captured(1) == QLatin1String(k.name); });
    if (kind == kKinds.end())
        return fail(QStringLiteral("unknown kind (no-reply, status0, error=V, reply-byte=V, unplug)"));
    SimFault fault;
    fault.kind = kind->kind;
    // Capture 2 exists only when "=digits" was given, so "no-reply=3" and a bare "error" are both
    // refused here.
    if (kind->takesValue != match.hasCaptured(2))
        return fail(kind->takesValue ? QStringLiteral("this kind needs =VALUE") : QStringLiteral("this kind takes no value"));
    if (kind->takesValue) {
        const std::optional<int> value = numberIn(match.captured(2), 0, 255);
        if (!value)
            return fail(QStringLiteral("VALUE must be 0 to 255"));
        fault.value = static_cast<std::uint8_t>(*value);
    }
    if (match.hasCaptured(3)) {
        const std::optional<int> nth = numberIn(match.captured(3), 1, 1000000);
        if (!nth)
            return fail(QStringLiteral("N must be 1 to 1000000"));
        // N counts from 1 while skip counts the matching reports let through first, so "@5" gives
        // skip 4; with no "@" skip stays 0 and the first matching report is hit.
        fault.skip = *nth - 1;
    }
    // Without ":COMMAND" the command stays -1, which counts every report; the parser never
    // produces kNotIdentity.
    if (match.hasCaptured(4)) {
        const std::optional<int> command = numberIn(match.captured(4), 0, 255);
        if (!command)
            return fail(QStringLiteral("COMMAND must be 0 to 255"));
        fault.command = *command;
    }
    return fault;
}
