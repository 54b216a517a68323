#include "cli/Options.h"

#include "cli/ExitCode.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimeZone>

#include <cmath>
#include <map>

namespace {

constexpr int kMaxSimulatedAdapters = 16;

struct Subcommand {
    const char* synopsis;
    const char* summary;
    int operands;        // at least
    int maxOperands;     // at most
    QStringList options; // options of this subcommand besides the global ones
};

const std::map<QString, Subcommand>& subcommands()
{
    static const std::map<QString, Subcommand> all{
        {QStringLiteral("list"), {"list", "List the attached adapters: path, product, whether it can be opened.", 0, 0, {}}},
        {QStringLiteral("info"),
         {"info", "Wait for a servo; print its family, name, production date, firmware version and whether factory restore is allowed.", 0, 0, {}}},
        {QStringLiteral("read"),
         {"read [-o FILE]", "Read the parameter block: a table of the settings, or with -o a .svo or .json file.", 0, 0,
          {QStringLiteral("output")}}},
        {QStringLiteral("write"),
         {"write FILE", "Write a .svo or .json settings file to the servo as WRITE does, read it back and compare.", 1, 1, {}}},
        {QStringLiteral("default"),
         {"default [--yes]", "Restore the servo's factory settings (asks first on a terminal).", 0, 0, {QStringLiteral("yes")}}},
        {QStringLiteral("diff"),
         {"diff A B [--family 850|855]",
          "Print the settings that differ between A and B: each a .svo file, a .json file or the word servo.", 2, 2,
          {QStringLiteral("family")}}},
        {QStringLiteral("flash"),
         {"flash PACKAGE.sfw [--yes] [--backup FILE | --no-backup]",
          "Update the servo's firmware, after a backup of its parameter block.", 1, 1,
          {QStringLiteral("yes"), QStringLiteral("backup"), QStringLiteral("no-backup")}}},
        {QStringLiteral("program"),
         {"program SETTINGS [--count N]",
          "Batch: write and verify the settings on every servo plugged into any adapter, one after another.", 1, 1,
          {QStringLiteral("count")}}},
        {QStringLiteral("history"),
         {"history [--servo NAME] [--since DATE] [--command C] [--limit N] | history show ID | history export --csv FILE "
          "| history --forget --yes",
          "The operations recorded on servos, newest first: list them, show one with its settings before and after, "
          "export them all as CSV, or forget them all.",
          0, 2,
          {QStringLiteral("servo"), QStringLiteral("since"), QStringLiteral("command"), QStringLiteral("limit"),
           QStringLiteral("csv"), QStringLiteral("forget"), QStringLiteral("yes")}}},
        {QStringLiteral("restore"),
         {"restore ID [--yes]",
          "Write the settings history entry ID recorded before its change back to the servo as write does, read them "
          "back and compare (asks first on a terminal; only onto a servo of the entry's model).",
          1, 1, {QStringLiteral("yes")}}},
    };
    return all;
}

const char kExitCodes[] = "Exit status:\n"
                          "  0  success\n"
                          "  1  diff found differences\n"
                          "  2  usage, a bad input file or history (with the reason), a confirmation refused,\n"
                          "     or restore onto a servo of another model\n"
                          "  3  no adapter, or it cannot be opened\n"
                          "  4  no servo within the timeout\n"
                          "  5  a command failed on the wire (its message is printed)\n"
                          "  6  verification failed (the differing settings are printed)\n"
                          "  130  stopped by SIGINT, SIGTERM or SIGHUP: flash stops at once before the\n"
                          "       bootloader is entered, then finishes the transfer unless signalled three\n"
                          "       times; program finishes and reports the servos being written\n";

const char kGlobalOptions[] = "Options (before or after the subcommand):\n"
                              "  --simulate          use the built-in simulated adapter with a servo\n"
                              "  --adapters N        with --simulate: N simulated adapters, each with a servo\n"
                              "  --adapter PATH      use the adapter at PATH (as list prints it)\n"
                              "  --json              machine-readable output on stdout\n"
                              "  --timeout SECONDS   how long to wait for an adapter and a servo (default 5)\n"
                              "  --no-history        do not record the operations in the history (as SERVOPROG_HISTORY=off)\n"
                              "  -h, --help          this help; `servoprog-cli SUBCOMMAND --help` for one subcommand\n"
                              "  --version           the version\n";

QString generalHelp()
{
    QString text = QStringLiteral("Usage: servoprog-cli [options] SUBCOMMAND [arguments]\n\n"
                                  "Programs digital RC servos through a USB HID programming adapter.\n\n"
                                  "Subcommands:\n");
    for (const auto& [name, sub] : subcommands())
        text += QStringLiteral("  %1\n      %2\n").arg(QLatin1String(sub.synopsis), QLatin1String(sub.summary));
    return text + QLatin1Char('\n') + QLatin1String(kGlobalOptions) + QLatin1Char('\n') + QLatin1String(kExitCodes);
}

QString subcommandHelp(const Subcommand& sub)
{
    QString text = QStringLiteral("Usage: servoprog-cli [options] %1\n\n%2\n\n")
                       .arg(QLatin1String(sub.synopsis), QLatin1String(sub.summary));
    if (!sub.options.isEmpty()) {
        text += QStringLiteral("Options of this subcommand:\n");
        const std::map<QString, const char*> described{
            {QStringLiteral("output"), "  -o, --output FILE   write the block to FILE: .svo (95 bytes) or .json\n"},
            {QStringLiteral("yes"), "  --yes               do not ask for confirmation\n"},
            {QStringLiteral("backup"), "  --backup FILE       back the parameter block up to FILE (.svo or .json)\n"},
            {QStringLiteral("no-backup"), "  --no-backup         flash without a backup of the parameter block\n"},
            {QStringLiteral("count"), "  --count N           stop after N servos (default: until Ctrl-C)\n"},
            {QStringLiteral("family"), "  --family 850|855    read .svo files as this family (default: from the other side, else 850)\n"},
            {QStringLiteral("servo"), "  --servo NAME        only the entries of the servo called NAME\n"},
            {QStringLiteral("since"), "  --since DATE        only the entries from DATE on (YYYY-MM-DD or an ISO 8601 time; UTC)\n"},
            {QStringLiteral("command"), "  --command C         only the entries of command C: read, write, default, flash, program or restore\n"},
            {QStringLiteral("limit"), "  --limit N           at most N entries (default 100)\n"},
            {QStringLiteral("csv"), "  --csv FILE          export: write every entry to FILE as CSV\n"},
            {QStringLiteral("forget"), "  --forget            remove every entry (with --yes)\n"},
        };
        for (const QString& option : sub.options)
            text += QLatin1String(described.at(option));
        text += QLatin1Char('\n');
    }
    return text + QLatin1String(kGlobalOptions) + QLatin1Char('\n') + QLatin1String(kExitCodes);
}

CommandLine usageError(const QString& message)
{
    return {std::nullopt, QStringLiteral("servoprog-cli: %1 (see servoprog-cli --help)\n").arg(message), true,
            exitcode::kBadInput};
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption simulate(QStringLiteral("simulate"));
    const QCommandLineOption adapters(QStringLiteral("adapters"), {}, QStringLiteral("N"));
    const QCommandLineOption adapter(QStringLiteral("adapter"), {}, QStringLiteral("PATH"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), {}, QStringLiteral("SECONDS"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")}, {}, QStringLiteral("FILE"));
    const QCommandLineOption yes(QStringLiteral("yes"));
    const QCommandLineOption backup(QStringLiteral("backup"), {}, QStringLiteral("FILE"));
    const QCommandLineOption noBackup(QStringLiteral("no-backup"));
    const QCommandLineOption count(QStringLiteral("count"), {}, QStringLiteral("N"));
    const QCommandLineOption family(QStringLiteral("family"), {}, QStringLiteral("850|855"));
    const QCommandLineOption noHistory(QStringLiteral("no-history"));
    const QCommandLineOption servo(QStringLiteral("servo"), {}, QStringLiteral("NAME"));
    const QCommandLineOption since(QStringLiteral("since"), {}, QStringLiteral("DATE"));
    const QCommandLineOption command(QStringLiteral("command"), {}, QStringLiteral("C"));
    const QCommandLineOption limit(QStringLiteral("limit"), {}, QStringLiteral("N"));
    const QCommandLineOption csv(QStringLiteral("csv"), {}, QStringLiteral("FILE"));
    const QCommandLineOption forget(QStringLiteral("forget"));
    parser.addOptions({simulate, adapters, adapter, json, timeout, help, version, output, yes, backup, noBackup, count,
                       family, noHistory, servo, since, command, limit, csv, forget});
    if (!parser.parse(arguments))
        return usageError(parser.errorText());

    const QStringList positional = parser.positionalArguments();
    const auto sub = positional.isEmpty() ? subcommands().end() : subcommands().find(positional.first());
    if (parser.isSet(help)) {
        const QString text = sub != subcommands().end() ? subcommandHelp(sub->second) : generalHelp();
        return {std::nullopt, text, false, exitcode::kOk};
    }
    if (parser.isSet(version))
        return {std::nullopt, QStringLiteral("servoprog-cli %1\n").arg(QCoreApplication::applicationVersion()), false,
                exitcode::kOk};
    if (positional.isEmpty())
        return usageError(QStringLiteral("no subcommand given"));
    if (sub == subcommands().end())
        return usageError(QStringLiteral("unknown subcommand %1").arg(positional.first()));

    Options o;
    o.command = sub->first;
    o.operands = positional.mid(1);
    if (o.operands.size() < sub->second.operands || o.operands.size() > sub->second.maxOperands)
        return usageError(QStringLiteral("%1 takes %2 argument(s): %3")
                              .arg(o.command)
                              .arg(sub->second.operands == sub->second.maxOperands
                                       ? QString::number(sub->second.operands)
                                       : QStringLiteral("%1 to %2").arg(sub->second.operands).arg(sub->second.maxOperands))
                              .arg(QLatin1String(sub->second.synopsis)));
    for (const QCommandLineOption* own :
         {&output, &yes, &backup, &noBackup, &count, &family, &servo, &since, &command, &limit, &csv, &forget}) {
        const QString name = own->names().constLast();
        if (parser.isSet(*own) && !sub->second.options.contains(name))
            return usageError(QStringLiteral("--%1 is not an option of %2").arg(name, o.command));
    }

    o.simulate = parser.isSet(simulate);
    o.json = parser.isSet(json);
    o.adapterPath = parser.value(adapter);
    if (parser.isSet(adapters)) {
        bool ok = false;
        o.adapters = parser.value(adapters).toInt(&ok);
        if (!o.simulate)
            return usageError(QStringLiteral("--adapters needs --simulate"));
        if (!ok || o.adapters < 1 || o.adapters > kMaxSimulatedAdapters)
            return usageError(QStringLiteral("--adapters must be a whole number from 1 to %1").arg(kMaxSimulatedAdapters));
    }
    if (parser.isSet(timeout)) {
        bool ok = false;
        o.timeoutSeconds = parser.value(timeout).toDouble(&ok);
        if (!ok || !std::isfinite(o.timeoutSeconds) || o.timeoutSeconds <= 0 || o.timeoutSeconds > 86400)
            return usageError(QStringLiteral("--timeout must be a number of seconds above 0"));
    }
    o.output = parser.value(output);
    o.yes = parser.isSet(yes);
    o.backup = parser.value(backup);
    o.noBackup = parser.isSet(noBackup);
    if (parser.isSet(backup) && o.noBackup)
        return usageError(QStringLiteral("--backup and --no-backup exclude each other"));
    if (parser.isSet(count)) {
        bool ok = false;
        o.count = parser.value(count).toInt(&ok);
        if (!ok || o.count < 1)
            return usageError(QStringLiteral("--count must be a whole number above 0"));
    }
    if (parser.isSet(family)) {
        const QString value = parser.value(family);
        if (value == QLatin1String("850"))
            o.family = Family::Full850;
        else if (value == QLatin1String("855"))
            o.family = Family::Compact855;
        else
            return usageError(QStringLiteral("--family must be 850 or 855"));
    }
    o.noHistory = parser.isSet(noHistory);
    if (o.command == QLatin1String("history") || o.command == QLatin1String("restore")) {
        o.servo = parser.value(servo).trimmed();
        o.csv = parser.value(csv);
        o.forget = parser.isSet(forget);
        if (parser.isSet(since)) {
            const QString value = parser.value(since);
            QDateTime time = QDateTime::fromString(value, Qt::ISODateWithMs);
            if (!time.isValid())
                time = QDate::fromString(value, Qt::ISODate).startOfDay(QTimeZone::utc());
            else if (time.timeSpec() == Qt::LocalTime)
                time.setTimeZone(QTimeZone::utc());
            if (!time.isValid())
                return usageError(QStringLiteral("--since must be a date (YYYY-MM-DD) or an ISO 8601 time"));
            o.since = time.toUTC();
        }
        if (parser.isSet(command)) {
            o.historyCommand = CommandFromWord(parser.value(command));
            if (!o.historyCommand)
                return usageError(QStringLiteral("--command must be one of %1").arg(CommandWords().join(QStringLiteral(", "))));
        }
        if (parser.isSet(limit)) {
            bool ok = false;
            o.limit = parser.value(limit).toInt(&ok);
            if (!ok || o.limit < 1)
                return usageError(QStringLiteral("--limit must be a whole number above 0"));
        }
        const QString action = o.command == QLatin1String("history") ? o.operands.value(0) : QStringLiteral("restore");
        const bool filtered = !o.servo.isEmpty() || o.since || o.historyCommand || parser.isSet(limit);
        if (action == QLatin1String("show") || action == QLatin1String("restore")) {
            const QString id = o.operands.value(action == QLatin1String("show") ? 1 : 0);
            bool ok = false;
            o.entryId = id.toLongLong(&ok);
            if (!ok || o.entryId < 1)
                return usageError(QStringLiteral("%1 needs the number of a history entry, as history lists them").arg(action));
        } else if (action == QLatin1String("export")) {
            if (o.operands.size() != 1 || o.csv.isEmpty())
                return usageError(QStringLiteral("history export needs --csv FILE"));
        } else if (!action.isEmpty()) {
            return usageError(QStringLiteral("unknown history action %1: show ID, export --csv FILE, or none").arg(action));
        }
        if (o.command == QLatin1String("history")) {
            if (action == QLatin1String("show") && o.operands.size() != 2)
                return usageError(QStringLiteral("history show takes one entry number"));
            if (!o.csv.isEmpty() && action != QLatin1String("export"))
                return usageError(QStringLiteral("--csv is an option of history export"));
            if ((filtered || o.forget) && !action.isEmpty())
                return usageError(QStringLiteral("history %1 takes no filter and no --forget").arg(action));
            if (o.forget && filtered)
                return usageError(QStringLiteral("--forget empties the whole history and takes no filter"));
            if (o.yes && !o.forget)
                return usageError(QStringLiteral("--yes is an option of history --forget"));
        }
    }
    return {o, {}, false, exitcode::kOk};
}
