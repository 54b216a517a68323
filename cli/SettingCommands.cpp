// get and set: single settings of the servo, by the keys of the settings' description.

#include "cli/Cli.h"

#include "cli/ExitCode.h"
#include "cli/Output.h"
#include "cli/ServoLink.h"
#include "cli/WriteVerified.h"
#include "params/SettingDescriptions.h"
#include "params/SettingsFile.h"

#include <QJsonObject>

#include <cmath>
#include <stdexcept>

using namespace settings;

namespace {

// The setting of the servo's page with this key, or why there is none.
const SettingDescription* describedFor(Family family, const QString& key, QString& error)
{
    // Described throws std::out_of_range for a key its family does not describe. The catch turns
    // that into a message listing every full key of the family, so a mistyped key shows what would
    // have been accepted.
    try {
        return &Described(family, key);
    } catch (const std::out_of_range&) {
        QStringList keys;
        for (const SettingDescription& d : Descriptions(family))
            keys << d.fullKey();
        error = QStringLiteral("%1 is no setting of a family-%2 servo; its settings are %3")
                    .arg(key)
                    .arg(FamilyNumber(family))
                    .arg(keys.join(QStringLiteral(", ")));
        return nullptr;
    }
}

// A value as typed for a setting, as the value shown (a choice's index, 1 or 0 for a switch); or
// why it is not one, with what the setting takes.
std::optional<double> shownValue(const SettingDescription& d, const QString& typed, QString& error)
{
    const QString key = d.fullKey();
    // Switch and Choice return or fail inside the switch; only Whole and Number break out to the
    // numeric parse below.
    switch (d.kind) {
    case SettingKind::Switch:
        // Only these four exact lowercase words are taken, so "On", "1" or "yes" are refused.
        if (typed == QLatin1String("on") || typed == QLatin1String("true"))
            return 1.0;
        if (typed == QLatin1String("off") || typed == QLatin1String("false"))
            return 0.0;
        error = QStringLiteral("%1 is on or off, not %2").arg(key, typed);
        return std::nullopt;
    case SettingKind::Choice:
        // A choice's value is its index in d.choices, matched ignoring case: with choices {"Off",
        // "Low", "High"}, typed "high" gives 2.0.
        for (std::size_t i = 0; i < d.choices.size(); ++i) {
            if (d.choices[i].compare(typed, Qt::CaseInsensitive) == 0)
                return static_cast<double>(i);
        }
        error = QStringLiteral("%1 is one of %2, not %3")
                    .arg(key, QStringList(d.choices.begin(), d.choices.end()).join(QStringLiteral(", ")), typed);
        return std::nullopt;
    case SettingKind::Whole:
    case SettingKind::Number:
        break;
    }
    bool ok = false;
    const double value = typed.toDouble(&ok);
    const bool whole = d.kind == SettingKind::Whole;
    // Refused when the text is no number, is infinite or NaN, has a fraction for a Whole setting,
    // or lies outside the inclusive range. For a Whole setting from 0 to 10, "3.5" and "11" both
    // fail, while "10" gives 10.0.
    if (!ok || !std::isfinite(value) || (whole && value != std::round(value)) || value < d.minimum || value > d.maximum) {
        error = QStringLiteral("%1 is a %2 from %3 to %4, not %5")
                    .arg(key, whole ? QStringLiteral("whole number") : QStringLiteral("number"))
                    .arg(d.minimum)
                    .arg(d.maximum)
                    .arg(typed);
        return std::nullopt;
    }
    return value;
}

} // namespace

int Cli::getSettings()
{
    ServoLink link(controller_, options_.adapterPath, recording(), sleep_);
    if (const int code = connectServo(link, Naming::Line, Purpose::Write))
        return code;
    ServoSession& session = link.session();
    // The block is read afresh here, so the values shown are those the servo holds now.
    const CommandResult result = session.read();
    if (!result.ok())
        return fail(ExitCodeOf(result), result.line);
    const Family family = session.family();
    const Settings values = Show(family, *session.servoBlock());
    QJsonObject settings;
    QStringList lines;
    // The key column is at least kTableWidth wide and widens to the longest key asked for, so
    // every value starts in the same column.
    int width = kTableWidth;
    for (const QString& key : options_.operands)
        width = std::max(width, static_cast<int>(key.size()));
    // An unknown key fails the whole command with kBadInput; no line is printed for keys before
    // it, since lines are printed only after the loop.
    for (const QString& key : options_.operands) {
        QString error;
        const SettingDescription* d = describedFor(family, key, error);
        if (d == nullptr)
            return fail(exitcode::kBadInput, error);
        const double shown = d->value(values);
        settings.insert(key, d->json(shown));
        lines << Padded(key, d->text(shown), width);
    }
    // JSON output maps each key, as typed, to its value; text output is one padded line per key,
    // in operand order.
    if (options_.json) {
        printResult({{QStringLiteral("settings"), settings}}, link, {});
        return exitcode::kOk;
    }
    for (const QString& line : lines)
        print(line);
    return exitcode::kOk;
}

int Cli::setSettings()
{
    // Each operand is KEY=VALUE; a mistake there costs no servo.
    QStringList keys;
    QStringList typed;
    for (const QString& operand : options_.operands) {
        const qsizetype equals = operand.indexOf(QLatin1Char('='));
        // A result of -1 (no '=') or 0 (empty key, as in "=5") is refused. An empty value, as in
        // "a=", passes here and is judged by shownValue, and "a=b=c" splits at the first '=' into
        // key "a" and value "b=c".
        if (equals <= 0)
            return fail(exitcode::kBadInput, QStringLiteral("%1 is no KEY=VALUE").arg(operand));
        keys << operand.left(equals);
        typed << operand.mid(equals + 1);
    }
    ServoLink link(controller_, options_.adapterPath, recording(), sleep_);
    link.refuseSeveralAdapters();
    if (const int code = connectServo(link, Naming::Line, Purpose::Write))
        return code;
    ServoSession& session = link.session();
    const Family family = session.family();
    if (!session.servoBlock()) {
        // What the servo holds now, to change only what is asked; no operation of its own.
        ServoSession::Operation unrecorded(session, std::nullopt);
        const CommandResult read = session.read();
        // A failed read and a read that leaves no block both end the command, with the exit status
        // ExitCodeOf gives for that read.
        if (!read.ok() || !session.servoBlock())
            return fail(ExitCodeOf(read), read.line);
    }
    SettingsSource source;
    source.family = family;
    // Changes go into a copy of the servo's block, so settings not named keep the servo's values.
    source.block = *session.servoBlock();
    Settings values = Show(family, source.block);
    std::vector<std::pair<const SettingDescription*, double>> asked;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QString error;
        const SettingDescription* d = describedFor(family, keys[i], error);
        // A key without a description and a value it does not take both end in the error the
        // failing helper set. The first bad operand ends the command before anything is sent.
        const std::optional<double> shown = d != nullptr ? shownValue(*d, typed[i], error) : std::nullopt;
        if (!shown)
            return fail(exitcode::kBadInput, error);
        // A key given twice is stored twice, the later value winning in `values`; both pairs stay
        // in `asked`.
        d->store(values, *shown);
        asked.emplace_back(d, *shown);
    }
    // Every setting of the family is checked, not just those asked for, since turning one on may
    // clash with another the servo already has on.
    for (const SettingDescription& d : Descriptions(family)) {
        if (OnWithExcluded(family, d, values))
            return fail(exitcode::kBadInput, QStringLiteral("%1 cannot be on together with %2: nothing was written")
                                                 .arg(d.fullKey(), d.excludes));
    }
    Store(values, source.block);
    // The same ranges as a settings file's.
    try {
        CheckConfigSettings(source.block, family, QStringLiteral("set"));
    } catch (const SettingsError& e) {
        return fail(exitcode::kBadInput, QString::fromStdString(e.what()) + QStringLiteral(": nothing was written"));
    }
    // The block is decoded again to see what its bytes really hold. A Number setting whose JSON
    // form differs from the value asked for was rounded by storing, and is noted with both the
    // asked and the held values.
    const Settings stored = Show(family, source.block);
    for (const auto& [d, shown] : asked) {
        const double held = d->value(stored);
        if (d->kind == SettingKind::Number && d->json(held) != d->json(shown))
            source.rounded.push_back({d->fullKey(), shown, d->json(held).toDouble()});
    }
    // In text output the rounding is told to the console here; in JSON it goes into the "rounded"
    // field given to writeRecorded.
    if (!options_.json)
        NoticeRounded(console_, QStringLiteral("set"), source.rounded);
    const WriteRequest request{source, QStringLiteral("set"), false, writeSteps()};
    // A dry run only shows what WriteVerified would change; otherwise the write goes through
    // writeRecorded and is recorded as a Write.
    if (request.steps.dryRun)
        return showDryRun(link, WriteVerified(session, request));
    return writeRecorded(link, HistoryCommand::Write, request, {{QStringLiteral("rounded"), RoundedJson(source.rounded)}});
}
