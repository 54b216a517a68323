// What the manual page, the bash completion, README and --help say of servoprog-cli, held
// against what the program does: the options the parser knows, and each exit status of the table.
#include "cli/ExitCode.h"
#include "cli/Options.h"
#include "link/Protocol.h"
#include "params/SettingsFile.h"
#include "tests/cli/CliRun.h"
#include "tests/cli/ProcessRun.h"
#include "tests/support/Files.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>

#include <unistd.h>

namespace {

using namespace settings;

// Reads a file given relative to the source tree root SERVOPROG_SOURCE_DIR and decodes it as
// UTF-8, so the checks run against the documents as they stand in the tree.
QString source(const char* path)
{
    return QString::fromUtf8(fileBytes(QStringLiteral(SERVOPROG_SOURCE_DIR "/") + QLatin1String(path)));
}

// Comparing sets ignores order and duplicates: a document that lists an option twice, or in
// another order, still equals the parser's list.
std::set<QString> setOf(const QStringList& list)
{
    return {list.begin(), list.end()};
}

// The first capture of every match of `pattern` in `text`.
QStringList captures(const QString& text, const QString& pattern)
{
    QStringList found;
    // Each match adds its first capture group; no match gives an empty list, which then fails any
    // comparison with a non-empty set.
    for (const QRegularExpressionMatch& m : QRegularExpression(pattern).globalMatch(text))
        found << m.captured(1);
    return found;
}

// The part of `text` from the line `from` to the next line starting with `to`.
QString section(const QString& text, const QString& from, const QString& to)
{
    // The slice begins at `from` itself, heading included, and `to` is looked for only after the
    // heading, so a `to` such as "\n# FILES" cannot end the slice at the "\n#" of "\n# EXIT
    // STATUS". If `to` never follows, mid with -1 runs the slice to the end of `text`.
    const qsizetype start = text.indexOf(from);
    // A missing heading is a non-fatal failure that names the heading; the function still returns.
    EXPECT_GE(start, 0) << from.toStdString();
    const qsizetype end = text.indexOf(to, start + from.size());
    return text.mid(start, end < 0 ? -1 : end - start);
}

// An option shared by two subcommands appears twice in this list, which setOf folds into one.
QStringList everyOption()
{
    QStringList options = GlobalOptionNames();
    for (const QString& command : SubcommandNames())
        options += SubcommandOptionNames(command);
    return options;
}

TEST(Documented, TheManualPageNamesEveryOptionAndNoOther)
{
    // The set equality works both ways: an option the parser knows but the manual never bolds
    // fails, and so does a bolded option the parser doesn't know. The pattern takes one or two
    // dashes, a lowercase letter, then lowercase letters or hyphens, so a bolded word with a digit
    // or capital is not seen.
    const QString manual = source("docs/man/servoprog-cli.1.scd");
    // Options stand in bold: *--json*, *-o*.
    EXPECT_EQ(setOf(captures(manual, QStringLiteral("\\*(--?[a-z][a-z-]*)\\*"))), setOf(everyOption()));
    // Each subcommand has its paragraph.
    for (const QString& command : SubcommandNames())
        EXPECT_TRUE(manual.contains(QStringLiteral("\n*%1*").arg(command))) << command.toStdString();
}

TEST(Documented, TheCompletionOffersEveryOptionWhereTheParserTakesIt)
{
    const QString completion = source("packaging/linux/servoprog-cli.bash");
    // The global list is the first `local options="..."` assignment; value(0) gives an empty
    // string rather than an out-of-range access when nothing matches.
    const QString global = captures(completion, QStringLiteral("local options=\"([^\"]*)\"")).value(0);
    EXPECT_EQ(setOf(global.split(QLatin1Char(' '))), setOf(GlobalOptionNames()));
    QStringList offered;
    for (const QString& command : SubcommandNames()) {
        // Each subcommand's options are expected in a case branch of the form `  name) options+="
        // ..." ;;`; the space after the opening quote is left out of the capture.
        const QString own = captures(completion, QStringLiteral("\\n +%1\\) options\\+=\" ([^\"]*)\" ;;").arg(command)).value(0);
        // Splitting an empty string gives a list with one empty word, so an empty capture is
        // turned into an empty list; a subcommand with no options of its own then matches its
        // empty set.
        const QStringList words = own.isEmpty() ? QStringList() : own.split(QLatin1Char(' '));
        EXPECT_EQ(setOf(words), setOf(SubcommandOptionNames(command))) << command.toStdString();
    }
    // The subcommand names are the compgen -W word list in the branch labelled `"")`.
    const QString commands = captures(completion, QStringLiteral("\"\"\\)\\n +COMPREPLY=\\(\\$\\(compgen -W \"([^\"]*)\"")).value(0);
    EXPECT_EQ(setOf(commands.split(QLatin1Char(' '))), setOf(SubcommandNames()));
    // Every option that takes a value is passed over with its value where the command is looked
    // for, and nothing else is.
    const QString valued = captures(completion, QStringLiteral("\\n\\s+(-[^)]*)\\) \\(\\(i\\+\\+\\)\\) ;;")).value(0);
    // The branch label is a `|`-separated pattern that may run over lines with backslash
    // continuations, so the split drops whitespace, bars and backslashes alike; for example
    // `-o|--log \` followed by `--count` gives -o, --log and --count.
    EXPECT_EQ(setOf(valued.split(QRegularExpression(QStringLiteral("[\\s|\\\\]+")), Qt::SkipEmptyParts)),
              setOf(ValuedOptionNames()));
}

// Whether `text` names `option` as a word of its own ("--adapter" is not in "--adapters").
bool names(const QString& text, const QString& option)
{
    // Escaping makes the option match literally; the lookarounds reject a letter, digit,
    // underscore or hyphen right before or after it, so the option may stand next to spaces,
    // commas, brackets or '='.
    return text.contains(QRegularExpression(QStringLiteral("(?<![\\w-])%1(?![\\w-])").arg(QRegularExpression::escape(option))));
}

TEST(Documented, HelpListsEveryOption)
{
    // The parse result's `text` holds the help output, so help is checked without starting the
    // program.
    const CommandLine general = ParseCommandLine({QStringLiteral("servoprog-cli"), QStringLiteral("--help")});
    for (const QString& option : GlobalOptionNames())
        EXPECT_TRUE(names(general.text, option)) << option.toStdString();
    for (const QString& command : SubcommandNames()) {
        // Each subcommand's help must name that subcommand's own options; global options are
        // checked only in the general help above.
        const CommandLine help = ParseCommandLine({QStringLiteral("servoprog-cli"), command, QStringLiteral("--help")});
        for (const QString& option : SubcommandOptionNames(command))
            EXPECT_TRUE(names(help.text, option)) << command.toStdString() << " " << option.toStdString();
    }
}

// The statuses each document lists: README's table, the manual's EXIT STATUS and --help.
std::map<QString, std::set<int>> documentedStatuses()
{
    // toInt would give 0 for a word that isn't a number, but every word passed in comes from a \d+
    // capture.
    const auto numbers = [](const QStringList& words) {
        std::set<int> statuses;
        for (const QString& w : words)
            statuses.insert(w.toInt());
        return statuses;
    };
    // README's statuses are table rows that begin `| N |`, between its "Exit status:" line and the
    // next heading after a blank line.
    const QString readme = section(source("README.md"), QStringLiteral("\nExit status:\n"), QStringLiteral("\n\n#"));
    // In the manual each status is a bold number alone on its line, *N*, between EXIT STATUS and
    // FILES.
    const QString manual = section(source("docs/man/servoprog-cli.1.scd"), QStringLiteral("\n# EXIT STATUS"),
                                   QStringLiteral("\n# FILES"));
    // In --help each status is a line indented by two spaces, with the number followed by two
    // spaces, in the block from "Exit status:" to the next blank line.
    const QString help = ParseCommandLine({QStringLiteral("servoprog-cli"), QStringLiteral("--help")}).text;
    // Keyed by document name, so a failed comparison in the test says which document disagrees.
    return {{QStringLiteral("README"), numbers(captures(readme, QStringLiteral("\\n\\| (\\d+) \\|")))},
            {QStringLiteral("manual"), numbers(captures(manual, QStringLiteral("\\n\\*(\\d+)\\*\\n")))},
            {QStringLiteral("--help"), numbers(captures(section(help, QStringLiteral("Exit status:"), QStringLiteral("\n\n")),
                                                        QStringLiteral("\\n  (\\d+)  ")))}};
}

// Each case of the exit status table, run as a user would meet it.
TEST(Documented, EachExitStatusOfTheTable)
{
    // All files of the cases live in this one folder, and XDG_DATA_HOME gives each child process a
    // data folder inside it.
    QTemporaryDir dir;
    const auto file = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    const QString data = QStringLiteral("XDG_DATA_HOME=") + file("data");
    // Starts the built program as a separate process with that environment and keeps only its exit
    // status.
    const auto program = [&data](const QStringList& arguments) { return RunCliProcess(arguments, {data}).exitCode; };
    const QString simulate = QStringLiteral("--simulate");
    const QString demo = QStringLiteral(SERVOPROG_DEMO_PACKAGE);
    // a.json holds the simulated 850 servo's own memory; b.json changes both kTravel and
    // kTravelCopy, so it differs from a.json and from the simulated servo.
    SaveSettingsFile(file("a.json"), Family::Full850, SimServo::family850().memory, {});
    ParamBlockBytes other = SimServo::family850().memory;
    other[blk::kTravel] = other[blk::kTravelCopy] = 99;
    SaveSettingsFile(file("b.json"), Family::Full850, other, {});
    // The demo text with its first line replaced, packed with TXAes into 855.sfw, gives a package
    // for another model.
    QByteArray otherModel = fileBytes(QStringLiteral(SERVOPROG_DEMO_TEXT));
    otherModel.replace(0, otherModel.indexOf('\n'), "@8505SP855   demo firmware V1.00");
    TXAes cipher;
    packText(cipher, otherModel, file("855.sfw"));

    // `status` is what `run` must return, and `what` labels the failure trace.
    struct Case {
        int status;
        const char* what;
        std::function<int()> run;
    };
    // Cases built on `program` start the real executable; those built on OneServo or SimController
    // call RunCli in-process against a simulated adapter, where faults, servo quirks and report
    // hooks can be set up.
    const std::vector<Case> cases{
        {exitcode::kOk, "success", [&] { return program({simulate, QStringLiteral("info")}); }},
        {exitcode::kDiffers, "diff found differences",
         [&] { return program({QStringLiteral("diff"), file("a.json"), file("b.json")}); }},
        {exitcode::kDiffers, "a dry run would change the servo",
         [&] { return program({simulate, QStringLiteral("write"), file("b.json"), QStringLiteral("--dry-run")}); }},
        {exitcode::kBadInput, "more than one adapter without --adapter",
         [&] { return program({simulate, QStringLiteral("--adapters"), QStringLiteral("2"), QStringLiteral("default"),
                               QStringLiteral("--yes")}); }},
        {exitcode::kBadInput, "usage", [&] { return program({QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("info")}); }},
        {exitcode::kBadInput, "a bad input file", [&] { return program({simulate, QStringLiteral("write"), file("x.svo")}); }},
        {exitcode::kBadInput, "output that cannot be written",
         [&] {
             // QProcess is used directly so that standard output can go to /dev/full, where every
             // write fails for lack of space.
             QProcess process;
             process.setStandardOutputFile(QStringLiteral("/dev/full"));
             process.start(QStringLiteral(SERVOPROG_CLI), {simulate, QStringLiteral("info")});
             process.waitForFinished(kFinishMs);
             return process.exitCode();
         }},
        {exitcode::kBadInput, "a confirmation refused", [&] { return program({simulate, QStringLiteral("default")}); }},
        {exitcode::kBadInput, "a package for another model",
         [&] { return program({simulate, QStringLiteral("flash"), file("855.sfw"), QStringLiteral("--no-backup")}); }},
        {exitcode::kBadInput, "a servo that cannot restore its factory settings",
         [] {
             // Only the production date is changed from the default simulated servo, so that date
             // is what this case relies on.
             OneServo one;
             one.servo().setProductionDate(2020, 4, 30);
             return RunCli(one.sim, {QStringLiteral("default"), QStringLiteral("--yes")}).exitCode;
         }},
        {exitcode::kBadInput, "settings saved from another model without --force",
         [&] {
             OneServo one;
             // The settings are an 850-family image renamed SP*855, written to a file, then
             // written to the servo without --force.
             SimServo other = SimServo::family850();
             other.setName("SP*855");
             SaveSettingsFile(file("855.svo"), Family::Full850, other.memory, {});
             return RunCli(one.sim, {QStringLiteral("write"), file("855.svo")}).exitCode;
         }},
        {exitcode::kBadInput, "a servo whose settings cannot be edited here",
         [&] {
             OneServo one;
             // The adapter's servo becomes a 760-family one, while a.json holds 850-family
             // settings.
             one.adapter->servo = SimServo::family760();
             return RunCli(one.sim, {QStringLiteral("write"), file("a.json")}).exitCode;
         }},
        {exitcode::kNoAdapter, "no adapter",
         [&] { return program({QStringLiteral("info"), QStringLiteral("--timeout"), QStringLiteral("0.3")}); }},
        {exitcode::kNoAdapter, "no adapter at that path",
         [&] { return program({simulate, QStringLiteral("--adapter"), QStringLiteral("sim:9"), QStringLiteral("info")}); }},
        {exitcode::kNoAdapter, "an adapter that cannot be opened",
         [] {
             OneServo one;
             // Opening the simulated adapter is made to fail with this message.
             one.sim.setOpenError(QStringLiteral("No permission to open sim:1."));
             return RunCli(one.sim, {QStringLiteral("info"), QStringLiteral("--timeout"), QStringLiteral("0.3")}).exitCode;
         }},
        {exitcode::kNoServo, "no servo within the timeout",
         [] {
             // An adapter is plugged in with no servo behind it, so the search runs out its
             // --timeout.
             SimController bare;
             bare.plugAdapter();
             return RunCli(bare, {QStringLiteral("info"), QStringLiteral("--timeout"), QStringLiteral("0.3")}).exitCode;
         }},
        {exitcode::kFailed, "a command failed on the wire",
         [] {
             OneServo one;
             // The restore-defaults command gets no reply, a failure after adapter and servo were
             // both found.
             one.adapter->addFault({SimFault::Kind::NoReply, proto::kCmdRestoreDefaults});
             return RunCli(one.sim, {QStringLiteral("default"), QStringLiteral("--yes")}).exitCode;
         }},
        {exitcode::kUnverified, "verification failed",
         [&] {
             OneServo one;
             // The servo ignores block writes, so what is read back after writing b.json still
             // differs from the file.
             one.servo().ignoresBlockWrites = true;
             return RunCli(one.sim, {QStringLiteral("write"), file("b.json")}).exitCode;
         }},
        {exitcode::kInterrupted, "stopped by a signal",
         [] {
             OneServo one;
             bool signalled = false;
             // The first report during the flash sends SIGTERM to this test process itself;
             // std::exchange turns every later report into a no-op, so only one signal is sent.
             one.adapter->onReport = [&signalled](const Report&) {
                 if (!std::exchange(signalled, true))
                     ::kill(::getpid(), SIGTERM);
             };
             const int status = RunCli(one.sim, {QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE),
                                                 QStringLiteral("--no-backup")})
                                    .exitCode;
             // The hook holds `signalled` by reference, so it is cleared before that local goes
             // out of scope.
             one.adapter->onReport = nullptr;
             return status;
         }},
    };
    // Collects the statuses the cases exercise; each document must list exactly these, so a
    // documented status without a case, or a case whose status a document omits, fails.
    std::set<int> run;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(), c.status);
        run.insert(c.status);
    }
    // One comparison per document, labelled with its name.
    for (const auto& [where, statuses] : documentedStatuses())
        EXPECT_EQ(statuses, run) << where.toStdString();
}

} // namespace
