/*
 * Turns the program's arguments into a CommandLine: either the Options of one subcommand, or a
 * text to print (help, version or a usage error) with its exit status. The subcommands() table
 * drives the general and per-subcommand help, the operand counts and the options each subcommand
 * may take. Any option that no entry lists is global and allowed everywhere. Every usage error
 * exits with exitcode::kBadInput. Whether --json was given is read from the raw arguments apart
 * from the parser, so usage errors can also be reported as JSON.
 */
#include "cli/Options.h"

#include "cli/ExitCode.h"
#include "cli/Output.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <functional>
#include <map>

namespace {

// Upper bound of --adapters; the lower bound is 1.
constexpr int kMaxSimulatedAdapters = 16;

// What --since takes, for its help and its refusal.
constexpr char kSinceForm[] = "YYYY-MM-DD or YYYY-MM-DDThh:mm[:ss[.fff]][Z|+hh:mm|-hh:mm] (no zone: UTC)";

// An ISO 8601 date (the start of that day in UTC) or date-time with an optional zone (none: UTC),
// and nothing else: no trailing text, no hour 24, no second 60. Nothing when the text is not one.
std::optional<QDateTime> sinceTime(const QString& text)
{
    // Groups: 1 to 3 the date; 4 and 5 hour and minute; 6 seconds; 7 a fraction of 1 to 9 digits;
    // 8 the zone, Z or a sign with hh:mm or hhmm. A space is accepted in place of the T.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}:?\d{2})?)?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    // The regex checks only the digit counts; QDate rejects a month above 12 or a day past the
    // month's end, such as day 31 of a 30-day month.
    const QDate date(number(1), number(2), number(3));
    if (!date.isValid())
        return std::nullopt;
    // No time part: midnight UTC of that day.
    if (match.captured(4).isEmpty())
        return date.startOfDay(QTimeZone::utc());
    // The fraction is cut to milliseconds: ".5" becomes "500", which is 500 ms, and ".123456"
    // becomes "123", which is 123 ms.
    const int ms = match.captured(7).isEmpty() ? 0 : match.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    // An absent seconds group gives an empty capture, which toInt reads as 0; QTime rejects hour
    // 24, minute 60 and second 60.
    const QTime time(number(4), number(5), number(6), ms);
    if (!time.isValid())
        return std::nullopt;
    int offset = 0;
    const QString zone = match.captured(8);
    if (!zone.isEmpty() && zone != QLatin1String("Z")) {
        // Both "+05:30" and "+0530" give "0530", so hours 5 and minutes 30.
        const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.right(2).toInt();
        // The largest offset accepted is 14 hours, whatever the minutes.
        if (hours > 14 || minutes > 59)
            return std::nullopt;
        // For example "-05:30" gives -(5·3600 + 30·60) = -19800 seconds.
        offset = (zone.front() == QLatin1Char('-') ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    // A fixed-offset zone, converted to UTC: 10:00 at +02:00 comes back as 08:00 UTC.
    return QDateTime(date, time, QTimeZone(offset)).toUTC();
}

// One row of the subcommand table; help text, operand limits and allowed options all come from
// here.
struct Subcommand {
    const char* synopsis;
    const char* summary;
    int operands;        // at least
    int maxOperands;     // at most
    // Listed by long name, as parserOptions() gives them; every name here needs a line in
    // subcommandHelp's table.
    QStringList options; // options of this subcommand besides the global ones
};

const std::map<QString, Subcommand>& subcommands()
{
    // A std::map, so help lists the subcommands in order of their names, and SubcommandNames()
    // keeps the same order.
    static const std::map<QString, Subcommand> all{
        {QStringLiteral("list"), {"list", "List the attached adapters: path, product, whether it can be opened.", 0, 0, {}}},
        {QStringLiteral("info"),
         {"info", "Wait for a servo; print its family, name, production date, firmware version and whether factory restore is allowed.", 0, 0, {}}},
        {QStringLiteral("read"),
         {"read [-o FILE]", "Read the parameter block: a table of the settings, or with -o a .svo or .json file.", 0, 0,
          {QStringLiteral("output")}}},
        {QStringLiteral("write"),
         {"write FILE [--force] [--backup FILE | --backup-dir DIR] [--dry-run]",
          "Write a .svo or .json settings file to the servo as WRITE does, read it back and compare; settings saved "
          "from another model only with --force. --dry-run shows what would change and writes nothing.",
          1, 1, {QStringLiteral("force"), QStringLiteral("backup"), QStringLiteral("backup-dir"), QStringLiteral("dry-run")}}},
        {QStringLiteral("default"),
         {"default [--yes] [--dry-run]",
          "Restore the servo's factory settings (asks first on a terminal); --dry-run shows what would change.", 0, 0,
          {QStringLiteral("yes"), QStringLiteral("dry-run")}}},
        {QStringLiteral("convert"),
         {"convert A B [--family 850|855|760]",
          "Convert settings file A into B, between .svo (95 bytes) and .json by their extensions, checked as write "
          "checks them; a .svo file is read as --family (default 850).",
          2, 2, {QStringLiteral("family")}}},
        {QStringLiteral("diff"),
         {"diff A B [--family 850|855|760]",
          "Print the settings that differ between A and B: each a .svo file, a .json file or the word servo.", 2, 2,
          {QStringLiteral("family")}}},
        {QStringLiteral("flash"),
         {"flash PACKAGE.sfw [--yes] [--backup FILE [--force] | --backup-dir DIR | --no-backup] [--dry-run]",
          "Update the servo's firmware, after a backup of its parameter block; --dry-run checks the package against "
          "the servo and sends nothing to it.", 1, 1,
          {QStringLiteral("yes"), QStringLiteral("backup"), QStringLiteral("backup-dir"), QStringLiteral("force"),
           QStringLiteral("no-backup"), QStringLiteral("dry-run")}}},
        {QStringLiteral("program"),
         {"program SETTINGS [--count N] [--force] [--backup-dir DIR] [--dry-run] [--bell] [--stop-on-failure] [--log FILE]",
          "Batch: write and verify the settings on every servo plugged into any adapter, one after another, each "
          "line counted [n/N]; settings saved from another model only with --force. --dry-run shows what would "
          "change on each servo.",
          1, 1,
          {QStringLiteral("count"), QStringLiteral("force"), QStringLiteral("backup-dir"), QStringLiteral("dry-run"),
           QStringLiteral("bell"), QStringLiteral("stop-on-failure"), QStringLiteral("log")}}},
        {QStringLiteral("history"),
         {"history [--servo NAME] [--since DATE] [--command C] [--limit N] | history show ID | history export --csv FILE "
          "| history --forget --yes",
          "The operations recorded on servos, newest first: list them, show one with its settings before and after, "
          "export them all as CSV, or forget them all.",
          0, 2,
          {QStringLiteral("servo"), QStringLiteral("since"), QStringLiteral("command"), QStringLiteral("limit"),
           QStringLiteral("csv"), QStringLiteral("forget"), QStringLiteral("yes")}}},
        {QStringLiteral("help"), {"help [SUBCOMMAND]", "This help, or one subcommand's (as SUBCOMMAND --help).", 0, 1, {}}},
        {QStringLiteral("get"),
         {"get KEY...", "Print the servo's settings with these keys (as read prints them: travel, "
          "overload_protection.levels[0].seconds).", 1, 64, {}}},
        {QStringLiteral("set"),
         {"set KEY=VALUE... [--dry-run]",
          "Change the servo's settings with these keys to these values, the others as the servo holds them, as write "
          "does: checked as a settings file, recorded, read back and compared; --dry-run shows what would change.",
          1, 64, {QStringLiteral("dry-run")}}},
        {QStringLiteral("restore"),
         {"restore ID [--yes] [--force] [--backup FILE | --backup-dir DIR] [--dry-run]",
          "Write the block history entry ID recorded before its change back to the servo, all but its name and "
          "production date, read it back and compare (asks first on a terminal; only onto a servo of the entry's "
          "model, and of its production date and firmware unless --force); --dry-run shows what would change.",
          1, 1, {QStringLiteral("yes"), QStringLiteral("force"), QStringLiteral("backup"), QStringLiteral("backup-dir"),
                 QStringLiteral("dry-run")}}},
    };
    return all;
}

// Printed after both the general and the per-subcommand help.
const char kExitCodes[] = "Exit status:\n"
                          "  0  success\n"
                          "  1  diff found differences, or a dry run would change the servo\n"
                          "  2  usage, a bad input file or history, a file or the output that cannot be\n"
                          "     written (with the reason), a confirmation refused, a backup folder that\n"
                          "     does not exist, more than one adapter for a command that changes a servo\n"
                          "     without --adapter, a package for another model, a servo that cannot\n"
                          "     restore its factory settings, restore onto a servo of another model,\n"
                          "     settings saved from another model without --force, or a servo whose\n"
                          "     settings cannot be edited here (family 760, an unknown type or version)\n"
                          "  3  no adapter, or it cannot be opened\n"
                          "  4  no servo within the timeout\n"
                          "  5  a command failed on the wire (its message is printed)\n"
                          "  6  verification failed (the differing settings are printed)\n"
                          "  program: when some servos failed, the highest of their statuses (2, 5 or 6)\n"
                          "  130  stopped by SIGINT, SIGTERM or SIGHUP: flash stops at once before the\n"
                          "       bootloader is entered, then finishes the transfer unless signalled three\n"
                          "       times; program finishes and reports the servos being written\n";

// Shared by both helps; any option added here must also go into parserOptions().
const char kGlobalOptions[] = "Options (before or after the subcommand):\n"
                              "  --simulate          use the built-in simulated adapter with a servo\n"
                              "  --adapters N        with --simulate: N simulated adapters, each with a servo\n"
                              "  --adapter PATH      use the adapter at PATH or of that port name (as list prints them);\n"
                              "                      needed by write, default, flash and restore with several adapters\n"
                              "  --json              machine-readable output on stdout, errors too\n"
                              "  --quiet             no lines that only tell how the command goes (adapter:,\n"
                              "                      verified, progress, prompts); results and errors stay\n"
                              "  --timeout SECONDS   how long to wait for an adapter and a servo (default 5)\n"
                              "  --no-history        do not record the operations in the history (as SERVOPROG_HISTORY=off)\n"
                              "  -h, --help          this help; `servoprog-cli SUBCOMMAND --help` for one subcommand\n"
                              "  --version           the version\n";

QString generalHelp()
{
    QString text = QStringLiteral("Usage: servoprog-cli [options] SUBCOMMAND [arguments]\n\n"
                                  "Programs digital RC servos through a USB HID programming adapter.\n\n"
                                  "Subcommands:\n");
    // Each subcommand takes two lines: its synopsis, then its summary indented below it.
    for (const auto& [name, sub] : subcommands())
        text += QStringLiteral("  %1\n      %2\n").arg(QLatin1String(sub.synopsis), QLatin1String(sub.summary));
    return text + QLatin1Char('\n') + QLatin1String(kGlobalOptions) + QLatin1Char('\n') + QLatin1String(kExitCodes);
}

QString subcommandHelp(const Subcommand& sub)
{
    QString text = QStringLiteral("Usage: servoprog-cli [options] %1\n\n%2\n\n")
                       .arg(QLatin1String(sub.synopsis), QLatin1String(sub.summary));
    // Subcommands without options of their own, such as list, get no options section.
    if (!sub.options.isEmpty()) {
        text += QStringLiteral("Options of this subcommand:\n");
        // described.at() below throws std::out_of_range for an option missing here, so each option
        // listed in subcommands() must have a line in this map.
        const std::map<QString, const char*> described{
            {QStringLiteral("output"), "  -o, --output FILE   write the block to FILE: .svo (95 bytes) or .json\n"},
            {QStringLiteral("yes"), "  --yes               do not ask for confirmation\n"},
            {QStringLiteral("backup"), "  --backup FILE       back the parameter block up to FILE (.svo or .json) before the change\n"},
            {QStringLiteral("backup-dir"), "  --backup-dir DIR    back the parameter block up to a new file of its own in DIR (which must exist)\n"},
            {QStringLiteral("dry-run"), "  --dry-run           read the servo, show what would change (as diff does) and send nothing that\n"
                                        "                      changes it; flash: check the package, against the servo when one is there\n"},
            {QStringLiteral("force"), "  --force             with --backup: replace FILE if it exists; write and program:\n"
                                      "                      write settings saved from another model than the servo's;\n"
                                      "                      restore: onto a servo of another production date or firmware\n"},
            {QStringLiteral("no-backup"), "  --no-backup         flash without a backup of the parameter block\n"},
            {QStringLiteral("count"), "  --count N           stop after N servos (default: until Ctrl-C)\n"},
            {QStringLiteral("bell"), "  --bell              ring the terminal's bell on each servo that failed\n"},
            {QStringLiteral("stop-on-failure"), "  --stop-on-failure   begin no further servo once one failed\n"},
            {QStringLiteral("log"), "  --log FILE          append one JSON line per servo to FILE, flushed at once\n"},
            {QStringLiteral("family"), "  --family 850|855|760  read .svo files as this family (diff: else as the other side; default 850)\n"},
            {QStringLiteral("servo"), "  --servo NAME        only the entries of the servo called NAME\n"},
            {QStringLiteral("since"), "  --since DATE        only the entries from DATE on (YYYY-MM-DD or an ISO 8601 time; UTC)\n"},
            {QStringLiteral("command"), "  --command C         only the entries of command C: read, write, default, flash, program or restore\n"},
            {QStringLiteral("limit"), "  --limit N           at most N entries (default 100)\n"},
            {QStringLiteral("csv"), "  --csv FILE          export: write every entry to FILE as CSV\n"},
            {QStringLiteral("forget"), "  --forget            remove every entry (with --yes)\n"},
        };
        // The lines follow the order of the subcommand's own list, not the order of this map.
        for (const QString& option : sub.options)
            text += QLatin1String(described.at(option));
        text += QLatin1Char('\n');
    }
    return text + QLatin1String(kGlobalOptions) + QLatin1Char('\n') + QLatin1String(kExitCodes);
}

CommandLine usageError(const QString& message)
{
    // Fields in order: no Options, the message, marked as an error, json left false
    // (ParseCommandLine sets it), and the bad-input status.
    return {std::nullopt, message + QStringLiteral(" (see servoprog-cli --help)"), true, false, exitcode::kBadInput};
}

QString typed(const QString& name)
{
    // Single-letter names take one dash: "o" gives "-o", and "output" gives "--output".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Every option the parser knows; those that no subcommand lists as its own are global.
QList<QCommandLineOption> parserOptions()
{
    const auto flag = [](const char* name) { return QCommandLineOption(QLatin1String(name)); };
    const auto valued = [](const char* name, const char* value) {
        return QCommandLineOption(QLatin1String(name), {}, QLatin1String(value));
    };
    // Only help and output have a short name; names().constLast() is the long one, which
    // ownOptions() and the subcommand lists use.
    return {flag("simulate"),
            valued("adapters", "N"),
            valued("adapter", "PATH"),
            flag("json"),
            flag("quiet"),
            valued("timeout", "SECONDS"),
            QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}),
            flag("version"),
            QCommandLineOption(QStringList{QStringLiteral("o"), QStringLiteral("output")}, {}, QStringLiteral("FILE")),
            flag("yes"),
            valued("backup", "FILE"),
            valued("backup-dir", "DIR"),
            flag("dry-run"),
            flag("force"),
            flag("no-backup"),
            valued("count", "N"),
            flag("bell"),
            flag("stop-on-failure"),
            valued("log", "FILE"),
            valued("family", "850|855|760"),
            flag("no-history"),
            valued("servo", "NAME"),
            valued("since", "DATE"),
            valued("command", "C"),
            valued("limit", "N"),
            valued("csv", "FILE"),
            flag("forget")};
}

QStringList ownOptions()
{
    // The union of all subcommands' own options; an option shared by several, such as dry-run,
    // appears once.
    QStringList own;
    for (const auto& [name, sub] : subcommands())
        own += sub.options;
    own.removeDuplicates();
    return own;
}

// Every name, as typed, of the options that `chosen` picks.
QStringList typedNames(const std::function<bool(const QCommandLineOption&)>& chosen)
{
    QStringList names;
    for (const QCommandLineOption& option : parserOptions()) {
        if (chosen(option))
            for (const QString& name : option.names())
                names << typed(name);
    }
    return names;
}

// Whether --json stands on the line before any "--" that ends the options.
bool jsonAsked(const QStringList& arguments)
{
    // Index 0, the program name, is skipped; only the exact word "--json" counts.
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("--json"))
            return true;
    }
    return false;
}

CommandLine parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addOptions(parserOptions());
    // Fails on an unknown option or on a valued option given without its value.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    const auto isSet = [&parser](const char* name) { return parser.isSet(QLatin1String(name)); };
    const auto value = [&parser](const char* name) { return parser.value(QLatin1String(name)); };

    const QStringList positional = parser.positionalArguments();
    // The first positional argument names the subcommand; QCommandLineParser takes options on
    // either side of it, which is why global options may come after the subcommand.
    const auto sub = positional.isEmpty() ? subcommands().end() : subcommands().find(positional.first());
    // `help CMD` is `CMD --help`.
    const bool helpCommand = sub != subcommands().end() && sub->first == QLatin1String("help");
    // `help read` prints read's help; `help read x` or `help nosuch` is a usage error.
    if (helpCommand && positional.size() > 1) {
        const auto asked = subcommands().find(positional.at(1));
        if (positional.size() > 2 || asked == subcommands().end())
            return usageError(QStringLiteral("help takes one subcommand: %1").arg(SubcommandNames().join(QStringLiteral(", "))));
        return {std::nullopt, subcommandHelp(asked->second), false, false, exitcode::kOk};
    }
    // --help with a known subcommand gives that subcommand's help. A bare `help`, `help --help`,
    // or --help with no subcommand or an unknown one gives the general help.
    if (isSet("help") || helpCommand) {
        const QString text = sub != subcommands().end() && !helpCommand ? subcommandHelp(sub->second) : generalHelp();
        return {std::nullopt, text, false, false, exitcode::kOk};
    }
    // Tested after help, so --help --version prints the help.
    if (isSet("version"))
        return {std::nullopt, QStringLiteral("servoprog-cli %1\n").arg(QCoreApplication::applicationVersion()), false,
                false, exitcode::kOk};
    // These two checks come after help and version, so `--version` alone and `--help nosuch` both
    // succeed.
    if (positional.isEmpty())
        return usageError(QStringLiteral("no subcommand given"));
    if (sub == subcommands().end())
        return usageError(QStringLiteral("unknown subcommand %1").arg(positional.first()));

    Options o;
    o.command = sub->first;
    o.operands = positional.mid(1);
    // For example history allows 0 to 2 operands, and `convert a` fails with "convert takes 2
    // argument(s): convert A B [--family 850|855|760]".
    if (o.operands.size() < sub->second.operands || o.operands.size() > sub->second.maxOperands)
        return usageError(QStringLiteral("%1 takes %2 argument(s): %3")
                              .arg(o.command)
                              .arg(sub->second.operands == sub->second.maxOperands
                                       ? QString::number(sub->second.operands)
                                       : QStringLiteral("%1 to %2").arg(sub->second.operands).arg(sub->second.maxOperands))
                              .arg(QLatin1String(sub->second.synopsis)));
    // Another subcommand's option is refused, so `read --force` fails; global options are in no
    // list and pass for every subcommand.
    for (const QString& name : ownOptions()) {
        if (parser.isSet(name) && !sub->second.options.contains(name))
            return usageError(QStringLiteral("--%1 is not an option of %2").arg(name, o.command));
    }

    o.simulate = isSet("simulate");
    o.json = isSet("json");
    o.quiet = isSet("quiet");
    o.adapterPath = value("adapter");
    // The --simulate test comes before the range test, so `--adapters 99` without --simulate
    // reports the missing --simulate.
    if (isSet("adapters")) {
        bool ok = false;
        o.adapters = value("adapters").toInt(&ok);
        if (!o.simulate)
            return usageError(QStringLiteral("--adapters needs --simulate"));
        if (!ok || o.adapters < 1 || o.adapters > kMaxSimulatedAdapters)
            return usageError(QStringLiteral("--adapters must be a whole number from 1 to %1").arg(kMaxSimulatedAdapters));
    }
    if (isSet("timeout")) {
        bool ok = false;
        o.timeoutSeconds = value("timeout").toDouble(&ok);
        // Also refuses NaN and infinity, and anything above 86400 seconds, though the message
        // names only the lower bound.
        if (!ok || !std::isfinite(o.timeoutSeconds) || o.timeoutSeconds <= 0 || o.timeoutSeconds > 86400)
            return usageError(QStringLiteral("--timeout must be a number of seconds above 0"));
    }
    o.output = value("output");
    o.yes = isSet("yes");
    o.backup = value("backup");
    o.backupDir = value("backup-dir");
    o.force = isSet("force");
    o.noBackup = isSet("no-backup");
    o.dryRun = isSet("dry-run");
    // The bools add as integers, so any two of the three set give 2 and are refused.
    if (isSet("backup") + isSet("backup-dir") + o.noBackup > 1)
        return usageError(QStringLiteral("--backup, --backup-dir and --no-backup exclude each other"));
    // dry-run is listed by write, default, flash, program, set and restore, and this applies to
    // all of them.
    if (o.dryRun && (isSet("backup") || isSet("backup-dir") || o.noBackup))
        return usageError(QStringLiteral("--dry-run changes nothing and takes no backup"));
    // Only flash: there --force means replacing the --backup file, while write, program and
    // restore also use it for model checks.
    if (o.force && o.command == QLatin1String("flash") && !isSet("backup"))
        return usageError(QStringLiteral("--force goes with --backup FILE"));
    if (isSet("count")) {
        bool ok = false;
        o.count = value("count").toInt(&ok);
        if (!ok || o.count < 1)
            return usageError(QStringLiteral("--count must be a whole number above 0"));
    }
    o.bell = isSet("bell");
    o.stopOnFailure = isSet("stop-on-failure");
    o.log = value("log");
    if (isSet("family")) {
        const QString number = value("family");
        // The text must equal the family's number exactly as QString::number writes it, so "0850"
        // or "+850", which toInt reads as 850, is refused.
        const Family family = FamilyOfNumber(number.toInt());
        if (family != Family::None && number == QString::number(FamilyNumber(family)))
            o.family = family;
        // o.family stays empty when the number names no family or failed the exact match above.
        if (!o.family)
            return usageError(QStringLiteral("--family must be 850, 855 or 760"));
    }
    o.noHistory = isSet("no-history");
    // The ownOptions() check has already refused servo, since, command, limit, csv and forget for
    // restore, so for restore these fields keep their defaults.
    if (o.command == QLatin1String("history") || o.command == QLatin1String("restore")) {
        // Trimmed, so a name given with surrounding spaces counts as filtered only if something is
        // left.
        o.servo = value("servo").trimmed();
        o.csv = value("csv");
        o.forget = isSet("forget");
        if (isSet("since")) {
            o.since = sinceTime(value("since"));
            if (!o.since)
                return usageError(QStringLiteral("--since must be an ISO 8601 date or date-time: %1")
                                      .arg(QLatin1String(kSinceForm)));
        }
        if (isSet("command")) {
            o.historyCommand = CommandFromWord(value("command"));
            if (!o.historyCommand)
                return usageError(QStringLiteral("--command must be one of %1").arg(CommandWords().join(QStringLiteral(", "))));
        }
        if (isSet("limit")) {
            bool ok = false;
            o.limit = value("limit").toInt(&ok);
            if (!ok || o.limit < 1)
                return usageError(QStringLiteral("--limit must be a whole number above 0"));
        }
        // restore is handled as a history action taking its ID as operand 0; for history the
        // action is the first operand, which is empty when there is none.
        const QString action = o.command == QLatin1String("history") ? o.operands.value(0) : QStringLiteral("restore");
        // Uses isSet("limit") rather than o.limit, so a --limit equal to the default still counts
        // as a filter.
        const bool filtered = !o.servo.isEmpty() || o.since || o.historyCommand || isSet("limit");
        if (action == QLatin1String("show") || action == QLatin1String("restore")) {
            // history show ID has the ID at operand 1, restore ID at operand 0; value() returns an
            // empty string when the operand is absent, which then fails toLongLong and is refused.
            const QString id = o.operands.value(action == QLatin1String("show") ? 1 : 0);
            bool ok = false;
            o.entryId = id.toLongLong(&ok);
            if (!ok || o.entryId < 1)
                return usageError(QStringLiteral("%1 needs the number of a history entry, as history lists them").arg(action));
        } else if (action == QLatin1String("export")) {
            // export takes no operand beyond the word itself.
            if (o.operands.size() != 1 || o.csv.isEmpty())
                return usageError(QStringLiteral("history export needs --csv FILE"));
        } else if (!action.isEmpty()) {
            // Any other first operand, such as `history list`, is refused.
            return usageError(QStringLiteral("unknown history action %1: show ID, export --csv FILE, or none").arg(action));
        }
        if (o.command == QLatin1String("history")) {
            // Needed because a bare `history show` would otherwise reach here with one operand.
            if (action == QLatin1String("show") && o.operands.size() != 2)
                return usageError(QStringLiteral("history show takes one entry number"));
            if (!o.csv.isEmpty() && action != QLatin1String("export"))
                return usageError(QStringLiteral("--csv is an option of history export"));
            // Filters and --forget belong only to the bare listing; `history show 3 --limit 5` is
            // refused.
            if ((filtered || o.forget) && !action.isEmpty())
                return usageError(QStringLiteral("history %1 takes no filter and no --forget").arg(action));
            if (o.forget && filtered)
                return usageError(QStringLiteral("--forget empties the whole history and takes no filter"));
            // Only for history; restore keeps --yes as its confirmation skip.
            if (o.yes && !o.forget)
                return usageError(QStringLiteral("--yes is an option of history --forget"));
        }
    }
    return {o, {}, false, false, exitcode::kOk};
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    // The json flag is set whatever parse() returned, so a parser failure or a usage error is
    // still reported as JSON when --json stood on the line.
    CommandLine commandLine = parse(arguments);
    commandLine.json = jsonAsked(arguments);
    return commandLine;
}

int ReportCommandLine(const CommandLine& commandLine, Console& console)
{
    // Errors go through ReportError, so under --json they become JSON; help and version text is
    // printed as it is.
    if (commandLine.textIsError)
        ReportError(console, commandLine.json, commandLine.exitCode, commandLine.text);
    else
        console.out(commandLine.text);
    return commandLine.exitCode;
}

// In the table's order, which is by name.
QStringList SubcommandNames()
{
    QStringList names;
    for (const auto& [name, sub] : subcommands())
        names << name;
    return names;
}

QStringList GlobalOptionNames()
{
    const QStringList own = ownOptions();
    // Global options are those whose long name no subcommand lists; all names of each are returned
    // typed, for example "-h" and "--help".
    return typedNames([&own](const QCommandLineOption& option) { return !own.contains(option.names().constLast()); });
}

QStringList SubcommandOptionNames(const QString& subcommand)
{
    const QStringList& own = subcommands().at(subcommand).options;
    // at() throws for a name that is not a subcommand, so callers must pass one of
    // SubcommandNames().
    return typedNames([&own](const QCommandLineOption& option) { return own.contains(option.names().constLast()); });
}

QStringList ValuedOptionNames()
{
    // The options that take a value, such as --adapter, --timeout and -o/--output; flags have no
    // value name.
    return typedNames([](const QCommandLineOption& option) { return !option.valueName().isEmpty(); });
}
