/*
 * Builds the output pieces that servoprog-cli's commands share: the JSON for results, servos,
 * setting changes, errors and rounded values, and the padded rows of the tables. A JSON line is
 * made in one of two ways. JsonLine renders a QJsonObject through QJsonDocument. JsonMembers
 * collects each member's text already written and joins the members in appendLine. ReportError
 * always writes stderr, and then either an error object or the plain detail lines to stdout.
 * FinishOutput is called last, once everything has been written.
 */
#include "cli/Output.h"

#include "cli/ExitCode.h"

#include <QJsonDocument>

#include <algorithm>
#include <string_view>

bool IsStandardStream(const QString& path)
{
    return path == QLatin1String("-");
}

QString ResultJson(bool ok)
{
    // A completed entry carrying `ok` lets ResultWord choose the word, so the JSON uses the same
    // word the history keeps.
    HistoryEntry completed;
    completed.state = EntryState::Completed;
    completed.ok = ok;
    return ResultWord(completed);
}

QJsonValue TextOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QJsonObject ServoJson(const HistoryServo& servo)
{
    // Family::None is written as null rather than as a number; empty texts become null through
    // TextOrNull.
    return {{QStringLiteral("family"), servo.family == Family::None ? QJsonValue() : QJsonValue(FamilyNumber(servo.family))},
            {QStringLiteral("name"), TextOrNull(servo.name)},
            {QStringLiteral("production_date"), TextOrNull(servo.productionDate)},
            {QStringLiteral("firmware_version"), TextOrNull(servo.firmwareVersion)}};
}

QString Padded(const QString& key, const QString& value, int width)
{
    // leftJustified pads but never cuts: "position" at width 16 gets 8 spaces, then two more, so
    // the value starts at column 18. A key longer than `width` stays whole and pushes its value
    // right.
    return key.leftJustified(width) + QLatin1String("  ") + value;
}

std::vector<settings::SettingChange> ChangesOf(Family family, const ParamBlockBytes& a, const ParamBlockBytes& b)
{
    // With a settings page both blocks are decoded and compared setting by setting; otherwise the
    // comparison is byte by byte.
    if (HasSettingsPage(family))
        return settings::Differences(settings::Show(family, a), settings::Show(family, b));
    return settings::ByteDifferences(a, b);
}

QJsonArray ChangesJson(const std::vector<settings::SettingChange>& changes)
{
    QJsonArray list;
    for (const settings::SettingChange& change : changes)
        list.append(QJsonObject{{QStringLiteral("key"), change.key},
                                {QStringLiteral("a"), change.before ? change.before->value : QJsonValue()},
                                {QStringLiteral("b"), change.after ? change.after->value : QJsonValue()}});
    return list;
}

QString JsonLine(const QJsonObject& object)
{
    // Compact output has no newline of its own; it is added so that each object takes exactly one
    // line.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

namespace {

// A JSON string as QJsonDocument writes it: quotes, backslashes and control characters escaped,
// everything else as it is.
void appendJsonString(QString& out, const QString& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Every character from 0x20 up passes unchanged, non-ASCII included, except the quote and
        // the backslash.
        if (u >= 0x20 && u != u'"' && u != u'\\') {
            out += c;
            continue;
        }
        out += QLatin1Char('\\');
        switch (u) {
        case u'"': out += QLatin1Char('"'); break;
        case u'\\': out += QLatin1Char('\\'); break;
        case u'\b': out += QLatin1Char('b'); break;
        case u'\f': out += QLatin1Char('f'); break;
        case u'\n': out += QLatin1Char('n'); break;
        case u'\r': out += QLatin1Char('r'); break;
        case u'\t': out += QLatin1Char('t'); break;
        default:
            out += QLatin1String("u00");
            out += QLatin1Char(kHex[u >> 4]);
            out += QLatin1Char(kHex[u & 0xf]);
        }
    }
    out += QLatin1Char('"');
}

} // namespace

QString CompactJson(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Anything else as the one element of a list, without the brackets.
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

QString& JsonMembers::next(QLatin1StringView key)
{
    // Slots are reused across objects; a new one is added only when every existing slot is in use.
    if (used_ == members_.size())
        members_.emplace_back();
    Member& member = members_[used_++];
    // Only the view is kept, so the key's characters must stay alive until appendLine has run.
    member.key = key;
    member.json.resize(0);
    return member.json;
}

void JsonMembers::text(QLatin1StringView key, const QString& value)
{
    appendJsonString(next(key), value);
}

void JsonMembers::textOrNull(QLatin1StringView key, const QString& value)
{
    if (value.isEmpty())
        next(key) += QLatin1String("null");
    else
        text(key, value);
}

void JsonMembers::number(QLatin1StringView key, qint64 value)
{
    next(key) += QString::number(value);
}

void JsonMembers::value(QLatin1StringView key, const QJsonValue& value)
{
    next(key) += CompactJson(value);
}

void JsonMembers::json(QLatin1StringView key, const QString& json)
{
    next(key) += json;
}

void JsonMembers::appendLine(QString& out)
{
    // Only the first used_ slots belong to this object. Any later ones are left over from a longer
    // earlier object and are neither sorted nor written.
    const auto end = members_.begin() + static_cast<std::ptrdiff_t>(used_);
    std::sort(members_.begin(), end, [](const Member& a, const Member& b) {
        return std::string_view(a.key.data(), static_cast<std::size_t>(a.key.size())) <
               std::string_view(b.key.data(), static_cast<std::size_t>(b.key.size()));
    });
    out += QLatin1Char('{');
    for (auto it = members_.begin(); it != end; ++it) {
        // A comma goes before every member but the first; an object with no members comes out as
        // "{}\n".
        if (it != members_.begin())
            out += QLatin1Char(',');
        // Keys are plain words, nothing to escape.
        out += QLatin1Char('"');
        out += it->key;
        out += QLatin1String("\":");
        out += it->json;
    }
    out += QLatin1String("}\n");
    // Resetting used_ begins the next object while the slots stay allocated.
    used_ = 0;
}

QJsonObject ErrorJson(int exitStatus, const QString& message, const QStringList& details)
{
    QJsonObject error{{QStringLiteral("message"), message}, {QStringLiteral("exit_status"), exitStatus}};
    // "details" is left out altogether when there are none, rather than written as an empty list.
    if (!details.isEmpty())
        error.insert(QStringLiteral("details"), QJsonArray::fromStringList(details));
    return error;
}

void ReportError(Console& console, bool json, int exitStatus, const QString& message, const QStringList& details)
{
    // The stderr line is written in both modes.
    console.err(QStringLiteral("servoprog-cli: ") + message + QLatin1Char('\n'));
    if (json) {
        // In JSON mode the details travel inside the error object and are not printed as lines.
        console.out(JsonLine({{QStringLiteral("error"), ErrorJson(exitStatus, message, details)}}));
        return;
    }
    for (const QString& line : details)
        console.out(line + QLatin1Char('\n'));
}

QJsonArray RoundedJson(const std::vector<settings::RoundedValue>& rounded)
{
    QJsonArray list;
    for (const settings::RoundedValue& r : rounded)
        list.append(QJsonObject{{QStringLiteral("key"), r.key},
                                {QStringLiteral("requested"), r.requested},
                                {QStringLiteral("stored"), r.stored}});
    return list;
}

void NoticeRounded(Console& console, const QString& file, const std::vector<settings::RoundedValue>& rounded)
{
    // One line per rounded value, e.g. "servoprog-cli: f.json: key: 1.05 is stored as 1".
    for (const settings::RoundedValue& r : rounded)
        console.err(QStringLiteral("servoprog-cli: %1: %2: %3 is stored as %4\n")
                        .arg(file, r.key, QString::number(r.requested), QString::number(r.stored)));
}

int FinishOutput(Console& console, int exitStatus)
{
    const QString why = console.outError();
    // An empty reason means standard output took everything, and the status is left as it was.
    if (why.isEmpty())
        return exitStatus;
    console.err(QStringLiteral("servoprog-cli: the output cannot be written: %1\n").arg(why));
    // A failed command keeps its own status, which says more than the lost output.
    return exitStatus == exitcode::kOk || exitStatus == exitcode::kDiffers ? exitcode::kBadInput : exitStatus;
}
