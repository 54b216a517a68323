// servoprog-cli and its history: what each command records, restore, the history subcommands,
// and programming that goes on when the history is in trouble. Real SQLite files throughout.
#include "cli/ExitCode.h"
#include "cli/Options.h"
#include "history/HistoryStore.h"
#include "link/Protocol.h"
#include "params/SettingsFile.h"
#include "sim/SimOperator.h"
#include "tests/cli/CliRun.h"
#include "tests/cli/ProcessRun.h"
#include "tests/support/HistoryFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace settings;

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// Fixture for the tests that share one simulated servo and one history file in a fresh temporary
// folder. `run` drives the command line against that servo with this store, and `entries` reads
// back what the runs recorded.
class CliHistory : public testing::Test {
protected:
    // The default Terminal is not a terminal, so commands that ask for confirmation refuse unless
    // given --yes. Tests pass {true, {...}} to act as a terminal with typed answers. The fourth
    // RunCli argument is left empty here; only the batch tests hand it an operator callback.
    CliRun run(const QStringList& arguments, Terminal terminal = {})
    {
        return RunCli(one.sim, arguments, std::move(terminal), {}, &store);
    }
    // Opens a new connection on each call, so it sees what earlier runs committed. The restore and
    // interrupted-entry tests read front() as the newest entry, so `true` lists newest first. A
    // list that fails reads as an empty history.
    std::vector<HistoryEntry> entries()
    {
        HistoryConnection connection(store);
        return connection.list({}, true).value_or(std::vector<HistoryEntry>());
    }

    // Members are built in declaration order, and `store` takes its path from `dir`, so `dir` must
    // stay declared above `store`.
    QTemporaryDir dir;
    HistoryStore store{dir.filePath(QStringLiteral("history.sqlite"))};
    OneServo one;
};

// Runs each command once against a servo of its own and checks the single entry it leaves: its
// command, the front end, the identity of the servo, and which blocks it holds.
TEST_F(CliHistory, EveryCommandRecordsOneEntryWithTheBlocksBeforeAndAfter)
{
    struct Row {
        const char* name;
        QStringList arguments;
        HistoryCommand command;
        bool changes;      // the servo holds another block afterwards
        bool readsBack;    // the entry has the block after
        QString package;   // the package, for updates
    };
    // The demo firmware package, whose file path comes from a build definition.
    const QString demo = QStringLiteral(SERVOPROG_DEMO_PACKAGE);
    // Read-only commands, diff and get among them, record a Read with no block after. Commands
    // that change settings record their own command and the block read back. Flash records its
    // package, but its after stays empty and the servo's settings memory stays as it was.
    const Row rows[] = {
        {"read", {QStringLiteral("read")}, HistoryCommand::Read, false, false, {}},
        {"diff with the servo", {QStringLiteral("diff"), QStringLiteral("servo"), TravelFile(dir, 77)},
         HistoryCommand::Read, false, false, {}},
        {"write", {QStringLiteral("write"), TravelFile(dir, 77)}, HistoryCommand::Write, true, true, {}},
        {"set", {QStringLiteral("set"), QStringLiteral("travel=77")}, HistoryCommand::Write, true, true, {}},
        {"get", {QStringLiteral("get"), QStringLiteral("travel")}, HistoryCommand::Read, false, false, {}},
        {"default", {QStringLiteral("default"), QStringLiteral("--yes")}, HistoryCommand::Default, true, true, {}},
        {"flash", {QStringLiteral("flash"), demo, QStringLiteral("--no-backup")}, HistoryCommand::Flash, false, false,
         demo},
        {"flash after a backup", {QStringLiteral("flash"), demo, QStringLiteral("--backup"), dir.filePath("b.svo")},
         HistoryCommand::Flash, false, false, demo},
        {"program", {QStringLiteral("program"), TravelFile(dir, 77), QStringLiteral("--count"), QStringLiteral("1")},
         HistoryCommand::Program, true, true, {}},
    };
    // Every row gets a new folder, history and servo, so that the row's history can hold only the
    // entry of that row's command.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir fresh;
        HistoryStore history(fresh.filePath(QStringLiteral("history.sqlite")));
        OneServo servo;
        // Settings apart from the factory's, so that DEFAULT changes them too.
        servo.servo().memory[blk::kTravel] = 99;
        // Taken after travel was set to 99, so the entry's before must hold 99, and a write of 77
        // counts as a change.
        const ParamBlockBytes before = servo.servo().memory;
        const CliRun done = RunCli(servo.sim, row.arguments, {}, {}, &history);
        // The limit is kDiffers and not kOk because diff ends with kDiffers when the file's travel
        // of 77 differs from the servo's 99.
        ASSERT_LE(done.exitCode, exitcode::kDiffers) << done.err.toStdString();
        EXPECT_TRUE(done.err.isEmpty()) << done.err.toStdString();

        HistoryConnection connection(history);
        const std::vector<HistoryEntry> recorded = connection.list({}, true).value_or(std::vector<HistoryEntry>());
        // Exactly one entry, even for commands that read the block before they write it.
        ASSERT_EQ(recorded.size(), 1U);
        const HistoryEntry& e = recorded.front();
        EXPECT_EQ(e.command, row.command);
        // The program command is the one row recorded under the Batch front end; every other row
        // is Cli.
        EXPECT_EQ(e.frontEnd, row.command == HistoryCommand::Program ? FrontEnd::Batch : FrontEnd::Cli);
        // The adapter name and the servo identity come from the simulator's default 850-family
        // servo, the same in every row.
        EXPECT_EQ(e.adapter, QStringLiteral("sim:1"));
        EXPECT_EQ(e.servo.family, Family::Full850);
        EXPECT_EQ(e.servo.name, QStringLiteral("SP 850"));
        EXPECT_EQ(e.servo.productionDate, QStringLiteral("2021-05-17"));
        EXPECT_EQ(e.servo.firmwareVersion, QStringLiteral("V010E05"));
        EXPECT_TRUE(e.ok) << e.line.toStdString();
        EXPECT_EQ(e.state, EntryState::Completed);
        EXPECT_FALSE(e.line.isEmpty());
        EXPECT_EQ(e.before, before);
        // A row counts as changing when the servo's memory now differs from the snapshot. For
        // example, write sets travel from 99 to 77.
        EXPECT_EQ(servo.servo().memory != before, row.changes);
        // The after block is present only for the commands that read the block back after they
        // send it.
        if (row.readsBack)
            EXPECT_EQ(e.after, servo.servo().memory);
        else
            EXPECT_FALSE(e.after.has_value());
        // Only the package's file name is recorded. Its digest is the hex SHA-256 of the same file
        // that the row passed.
        EXPECT_EQ(e.packageName, row.package.isEmpty() ? QString() : QStringLiteral("demo-firmware.sfw"));
        EXPECT_EQ(e.packageSha256, row.package.isEmpty() ? QByteArray() : sha256Of(row.package));
    }
}

TEST_F(CliHistory, RestorePutsBackTheRecordedBytes)
{
    // The block the write entry records as before; restoring that entry must bring exactly these
    // bytes back.
    const ParamBlockBytes untouched = one.servo().memory;
    ASSERT_EQ(run({QStringLiteral("write"), TravelFile(dir, 77)}).exitCode, exitcode::kOk);
    // Bytes no setting holds changed too, as another tool may have left them.
    one.servo().memory[20] ^= 0x11;
    one.servo().memory[30] ^= 0x22;
    // Bytes 20 and 30 are flipped, so `changed` differs from `untouched` in bytes outside the
    // settings as well as in travel.
    const ParamBlockBytes changed = one.servo().memory;
    ASSERT_NE(changed, untouched);
    // The newest entry is the write, since entries() lists newest first.
    const qint64 id = entries().front().id;

    // Off a terminal, only with --yes.
    const CliRun unconfirmed = run({QStringLiteral("restore"), QString::number(id)});
    EXPECT_EQ(unconfirmed.exitCode, exitcode::kBadInput);
    // The refusal wrote nothing: the servo still holds the changed block.
    EXPECT_EQ(one.servo().memory, changed);

    const CliRun restored = run({QStringLiteral("restore"), QString::number(id), QStringLiteral("--yes")});
    EXPECT_EQ(restored.exitCode, exitcode::kOk) << restored.err.toStdString();
    // On success the output is the adapter line and then "verified", with nothing else.
    EXPECT_EQ(restored.out, QStringLiteral("adapter: sim:1\nverified\n"));
    EXPECT_EQ(one.servo().memory, untouched);
    const std::vector<HistoryEntry> now = entries();
    // The restore records an entry of its own, Restore, whose before is the changed block and
    // whose after is the recorded one.
    ASSERT_EQ(now.size(), 2U);
    EXPECT_EQ(now.front().command, HistoryCommand::Restore);
    EXPECT_EQ(now.front().before, changed);
    EXPECT_EQ(now.front().after, untouched);
    const CliRun shown =
        run({QStringLiteral("history"), QStringLiteral("show"), QString::number(now.front().id)});
    // show names the offsets of bytes outside the settings that differ between before and after;
    // here these are the two bytes flipped above.
    EXPECT_TRUE(shown.out.contains(QLatin1String("\nbytes outside the settings that differ: 20, 30\n")))
        << shown.out.toStdString();
}

// A servo of the entry's model but of another production date or firmware: refused, naming both,
// unless --force; the name and production date stay the servo's even then.
TEST_F(CliHistory, RestoreAcrossProductionDatesOrFirmwareOnlyWithForce)
{
    // The entry to restore is made by the fixture's servo, which has the default production date
    // and firmware.
    ASSERT_EQ(run({QStringLiteral("write"), TravelFile(dir, 77)}).exitCode, exitcode::kOk);
    const HistoryEntry entry = entries().front();
    const QString id = QString::number(entry.id);
    // Each row alters one identity field of a new servo on a separate simulator, and names how the
    // refusal must describe that servo.
    const struct {
        const char* name;
        std::function<void(SimServo&)> change;
        const char* named; // what the refusal names of the servo on the adapter
    } rows[] = {
        {"another production date", [](SimServo& s) { s.setProductionDate(2022, 1, 9); }, "made 2022-01-09"},
        {"another firmware", [](SimServo& s) { s.version = {0x01, 0x0E, 0x06}; }, "firmware V010E06"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OneServo other;
        row.change(other.servo());
        const ParamBlockBytes held = other.servo().memory;
        // The servo comes from its own simulator but uses the fixture's store, so the entry being
        // restored belongs to a servo other than the one on the adapter.
        const CliRun refused = RunCli(other.sim, {QStringLiteral("restore"), id, QStringLiteral("--yes")}, {}, {}, &store);
        EXPECT_EQ(refused.exitCode, exitcode::kBadInput);
        EXPECT_TRUE(refused.err.contains(QLatin1String(row.named))) << refused.err.toStdString();
        // The refusal also names the identity recorded in the entry, next to that of the servo on
        // the adapter.
        EXPECT_TRUE(refused.err.contains(QLatin1String("made 2021-05-17 with firmware V010E05")))
            << refused.err.toStdString();
        // Refused means nothing was sent: memory is as it was before the restore.
        EXPECT_EQ(other.servo().memory, held);

        const CliRun forced = RunCli(
            other.sim, {QStringLiteral("restore"), id, QStringLiteral("--yes"), QStringLiteral("--force")}, {}, {}, &store);
        EXPECT_EQ(forced.exitCode, exitcode::kOk) << forced.err.toStdString();
        // With --force, the servo gets the entry's before block, except in the identity bytes,
        // which keep what this servo held.
        ParamBlockBytes expected = *entry.before;
        for (int i = 0; i < kParamBlockSize; ++i) {
            if (IsIdentityByte(i))
                expected[static_cast<std::size_t>(i)] = held[static_cast<std::size_t>(i)];
        }
        EXPECT_EQ(other.servo().memory, expected);
    }
}

TEST_F(CliHistory, RestoreRefusesAServoOfAnotherModelOrWithoutAPage)
{
    ASSERT_EQ(run({QStringLiteral("write"), TravelFile(dir, 77)}).exitCode, exitcode::kOk);
    const QString id = QString::number(entries().front().id);
    const struct {
        const char* name;
        std::function<void(SimServo&)> swap;
    } rows[] = {
        {"another name", [](SimServo& s) { s.setName("SP 999"); }},
        {"another family", [](SimServo& s) { s = SimServo::family855(); }},
        {"a firmware version without a page", [](SimServo& s) { s.version = {0x01, 0x0F, 0x05}; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OneServo other;
        row.swap(other.servo());
        const ParamBlockBytes held = other.servo().memory;
        const CliRun refused =
            RunCli(other.sim, {QStringLiteral("restore"), id, QStringLiteral("--yes")}, {}, {}, &store);
        EXPECT_EQ(refused.exitCode, exitcode::kBadInput);
        EXPECT_TRUE(refused.err.contains(QLatin1String("nothing was written"))) << refused.err.toStdString();
        EXPECT_EQ(other.servo().memory, held);
        // A refusal adds no entry: the history still holds only the write.
        EXPECT_EQ(entries().size(), 1U);
    }
}

TEST_F(CliHistory, ListShowExportAndForget)
{
    // Three entries with ids 1 to 3, in order: read, write, read.
    ASSERT_EQ(run({QStringLiteral("read")}).exitCode, exitcode::kOk);
    ASSERT_EQ(run({QStringLiteral("write"), TravelFile(dir, 77)}).exitCode, exitcode::kOk);
    ASSERT_EQ(run({QStringLiteral("read")}).exitCode, exitcode::kOk);

    // Runs `history --json` with the given filters, expects exit 0, and collects each line's id.
    const auto ids = [this](const QStringList& arguments) {
        const CliRun listed = run(QStringList{QStringLiteral("history"), QStringLiteral("--json")} + arguments);
        EXPECT_EQ(listed.exitCode, exitcode::kOk) << listed.err.toStdString();
        std::vector<int> found;
        // One object a line.
        for (const QString& line : listed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            found.push_back(QJsonDocument::fromJson(line.toUtf8())[QStringLiteral("id")].toInt());
        return found;
    };
    // Without filters all three entries are listed, newest first.
    EXPECT_EQ(ids({}), (std::vector<int>{3, 2, 1}));
    // Of the two reads, --limit 1 keeps only the newest.
    EXPECT_EQ(ids({QStringLiteral("--command"), QStringLiteral("read"), QStringLiteral("--limit"), QStringLiteral("1")}),
              std::vector<int>{3});
    // A --since long before the runs and the servo's own name filter out nothing.
    EXPECT_EQ(ids({QStringLiteral("--servo"), QStringLiteral("SP 850"), QStringLiteral("--since"),
                   QStringLiteral("2000-01-01")}),
              (std::vector<int>{3, 2, 1}));
    // A filter that matches nothing is still a success that prints no lines.
    EXPECT_EQ(ids({QStringLiteral("--servo"), QStringLiteral("SP 855")}), std::vector<int>{});

    const QStringList plain = run({QStringLiteral("history")}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(plain.size(), 3);
    EXPECT_TRUE(plain[1].startsWith(QLatin1String("2\t"))) << plain[1].toStdString();
    EXPECT_TRUE(plain[1].contains(QLatin1String("\twrite\tSP 850\tok\tcli\tsim:1\tverified")));
    // On a terminal the same list is a table with a heading row, so there is one line more than
    // there are entries.
    const QStringList table =
        run({QStringLiteral("history")}, {true, {}}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(table.size(), 4);
    EXPECT_TRUE(table[0].startsWith(QLatin1String("ID  TIME (UTC)"))) << table[0].toStdString();

    const CliRun shown = run({QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("2")});
    EXPECT_EQ(shown.exitCode, exitcode::kOk);
    // Lists each setting that changed, with its value before and after; the fixture servo's travel
    // was 120 before the write of 77.
    EXPECT_TRUE(shown.out.contains(QLatin1String("\nsettings before -> after:\n    travel: 120 -> 77\n")))
        << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains(QLatin1String("result            ok: verified\n")));
    // An id with no entry is bad input, with a one-line message that names the id.
    const CliRun missing = run({QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("9")});
    EXPECT_EQ(missing.exitCode, exitcode::kBadInput);
    EXPECT_EQ(missing.err, QStringLiteral("servoprog-cli: there is no history entry 9\n"));

    const QString csv = dir.filePath(QStringLiteral("history.csv"));
    EXPECT_EQ(run({QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("--csv"), csv}).exitCode,
              exitcode::kOk);
    QFile exported(csv);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = exported.readAll().split('\n');
    // Heading, three entries, and the empty piece left after the final newline when the text is
    // split.
    ASSERT_EQ(lines.size(), 5); // heading, three entries, and the end of the last line
    EXPECT_TRUE(lines[0].startsWith("id,time,"));
    EXPECT_TRUE(lines[2].startsWith("2,"));
    EXPECT_TRUE(lines[2].contains(",write,ok,verified,"));
    // "-" sends the CSV to standard output, byte for byte the same as the file, and creates no
    // file named "-".
    const CliRun toOutput = run({QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("--csv"),
                                 QStringLiteral("-")});
    EXPECT_EQ(toOutput.exitCode, exitcode::kOk);
    EXPECT_EQ(toOutput.out.toUtf8(), lines.join('\n'));
    EXPECT_FALSE(QFile::exists(QStringLiteral("-")));
    // A path in a folder that does not exist is refused, and no file is made there.
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/history.csv"));
    EXPECT_EQ(run({QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("--csv"), nowhere}).exitCode,
              exitcode::kBadInput);
    EXPECT_FALSE(QFile::exists(nowhere));

    // --forget refuses off a terminal without --yes and refuses when the answer typed on a
    // terminal is "n". Only --yes clears every entry.
    EXPECT_EQ(run({QStringLiteral("history"), QStringLiteral("--forget")}).exitCode, exitcode::kBadInput);
    EXPECT_EQ(entries().size(), 3U);
    EXPECT_EQ(run({QStringLiteral("history"), QStringLiteral("--forget")}, {true, {QStringLiteral("n")}}).exitCode,
              exitcode::kBadInput);
    EXPECT_EQ(entries().size(), 3U);
    EXPECT_EQ(run({QStringLiteral("history"), QStringLiteral("--forget"), QStringLiteral("--yes")}).exitCode,
              exitcode::kOk);
    EXPECT_TRUE(entries().empty());
}

// set changes the settings it names, by their keys and as they are shown, and leaves the others
// as the servo holds them; get reads them back. Any mistake sends no block.
TEST_F(CliHistory, SetAndGetSingleSettings)
{
    // Settings by key in each form: a number, a negative number, a choice in lower case, and a
    // percentage.
    const CliRun set = run({QStringLiteral("set"), QStringLiteral("travel=150"), QStringLiteral("neutral=-3"),
                            QStringLiteral("sensitivity=low"), QStringLiteral("pwm_power_percent=55")});
    ASSERT_EQ(set.exitCode, exitcode::kOk) << set.err.toStdString();
    EXPECT_EQ(set.out, QStringLiteral("adapter: sim:1\nverified\n"));
    // The percentage is stored with a coarser step than it was given in. The run still succeeds
    // and warns on stderr, naming the value that was stored.
    EXPECT_EQ(set.err, QStringLiteral("servoprog-cli: set: pwm_power_percent: 55 is stored as 54.9\n"));
    // Built from the factory block only to compare damping, a setting not named, which must keep
    // the value it had.
    FullSettings expected = ShowFull(SimServo::family850().memory);
    expected.travel = 150;
    expected.neutral = -3;
    const FullSettings held = ShowFull(one.servo().memory);
    EXPECT_EQ(held.travel, 150);
    EXPECT_EQ(held.neutral, -3);
    EXPECT_EQ(held.damping, expected.damping);
    EXPECT_EQ(one.adapter->receivedWith(proto::kCmdWriteBlock).size(), 2U); // one block, in two chunks
    ASSERT_EQ(entries().size(), 1U);
    // The entry's sent block is the block the servo now holds.
    EXPECT_EQ(entries()[0].sent, one.servo().memory);

    // get in JSON shows each setting as it is displayed: the choice in its display spelling and
    // the percentage as stored.
    const CliRun get = run({QStringLiteral("get"), QStringLiteral("travel"), QStringLiteral("sensitivity"),
                            QStringLiteral("pwm_power_percent"), QStringLiteral("--json")});
    ASSERT_EQ(get.exitCode, exitcode::kOk) << get.err.toStdString();
    const QJsonObject got = QJsonDocument::fromJson(get.out.toUtf8()).object();
    EXPECT_EQ(got[QStringLiteral("settings")].toObject(),
              (QJsonObject{{QStringLiteral("travel"), 150}, {QStringLiteral("sensitivity"), QStringLiteral("Low")},
                           {QStringLiteral("pwm_power_percent"), 54.9}}));
    EXPECT_EQ(got[QStringLiteral("adapter")].toString(), QStringLiteral("sim:1"));
    // The plain get prints the adapter line and then the setting name padded to a column, followed
    // by its value.
    EXPECT_EQ(run({QStringLiteral("get"), QStringLiteral("neutral")}).out, QStringLiteral("adapter: sim:1\nneutral           -3\n"));

    struct Refused {
        QStringList operands;
        const char* says;
    };
    // Each refusal names its cause. The last row has a valid travel, yet the whole set is refused
    // because two of the settings conflict.
    const Refused refused[] = {
        {{QStringLiteral("travel")}, "travel is no KEY=VALUE"},
        {{QStringLiteral("=3")}, "=3 is no KEY=VALUE"},
        {{QStringLiteral("travel=256")}, "travel is a whole number from 1 to 255, not 256"},
        {{QStringLiteral("travel=7.5")}, "travel is a whole number from 1 to 255, not 7.5"},
        {{QStringLiteral("soft_start=maybe")}, "soft_start is on or off, not maybe"},
        {{QStringLiteral("sensitivity=loud")}, "sensitivity is one of "},
        {{QStringLiteral("nosuch=1")}, "nosuch is no setting of a family-850 servo; its settings are travel, neutral,"},
        {{QStringLiteral("travel=100"), QStringLiteral("narrow_band=on"), QStringLiteral("sanwa_ssr=on")},
         "sanwa_ssr cannot be on together with narrow_band: nothing was written"},
    };
    // One snapshot for every refusal: none of them may change the servo.
    const ParamBlockBytes before = one.servo().memory;
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.operands.join(QLatin1Char(' ')).toStdString());
        const CliRun done = run(QStringList{QStringLiteral("set")} + r.operands);
        EXPECT_EQ(done.exitCode, exitcode::kBadInput);
        EXPECT_TRUE(done.err.contains(QLatin1String(r.says))) << done.err.toStdString();
        EXPECT_EQ(one.servo().memory, before);
    }
    // Still the two write reports from the successful set, so no refused set sent any part of a
    // block.
    EXPECT_EQ(one.adapter->receivedWith(proto::kCmdWriteBlock).size(), 2U);
    // get refuses an unknown setting just as set does.
    EXPECT_EQ(run({QStringLiteral("get"), QStringLiteral("nosuch")}).exitCode, exitcode::kBadInput);
}

TEST_F(CliHistory, NoHistoryRecordsNothing)
{
    // The global --no-history comes before the command: the write reaches the servo, but the
    // history stays empty.
    EXPECT_EQ(run({QStringLiteral("--no-history"), QStringLiteral("write"), TravelFile(dir, 77)}).exitCode,
              exitcode::kOk);
    EXPECT_EQ(one.servo().memory[blk::kTravel], 77);
    EXPECT_TRUE(entries().empty());
}

TEST(CliHistoryOptions, MistakesAreUsageErrors)
{
    // Usage mistakes, one per row: a missing or non-numeric id, export without --csv, --csv
    // without export, an unknown subcommand, a zero limit, a --since that is not a date, an
    // unknown command name, --forget together with a filter, --yes alone, restore without an id or
    // with id 0, and --servo given to read.
    const QStringList mistakes[] = {
        {QStringLiteral("history"), QStringLiteral("show")},
        {QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("x")},
        {QStringLiteral("history"), QStringLiteral("export")},
        {QStringLiteral("history"), QStringLiteral("--csv"), QStringLiteral("a.csv")},
        {QStringLiteral("history"), QStringLiteral("frob")},
        {QStringLiteral("history"), QStringLiteral("--limit"), QStringLiteral("0")},
        {QStringLiteral("history"), QStringLiteral("--since"), QStringLiteral("yesterday")},
        {QStringLiteral("history"), QStringLiteral("--command"), QStringLiteral("erase")},
        {QStringLiteral("history"), QStringLiteral("--forget"), QStringLiteral("--servo"), QStringLiteral("SP 850")},
        {QStringLiteral("history"), QStringLiteral("--yes")},
        {QStringLiteral("restore")},
        {QStringLiteral("restore"), QStringLiteral("0")},
        {QStringLiteral("read"), QStringLiteral("--servo"), QStringLiteral("SP 850")},
    };
    SimController sim;
    for (const QStringList& arguments : mistakes) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        // No store is passed; each row checks only how the words are refused.
        const CliRun refused = RunCli(sim, arguments);
        EXPECT_EQ(refused.exitCode, exitcode::kBadInput);
        EXPECT_TRUE(refused.err.startsWith(QLatin1String("servoprog-cli: "))) << refused.err.toStdString();
        // Every mistake is told in exactly one line on stderr, with the program's prefix.
        EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1);
    }
}

// A history that cannot be written: the servo is programmed all the same, and each command's stderr
// says so once.
TEST(CliHistoryTrouble, ProgrammingGoesOnAndEachCommandSaysSo)
{
    // Three ways the history can fail: a damaged file, a read-only folder, and a locked file.
    for (const HistoryTrouble trouble :
         {HistoryTrouble::Damaged, HistoryTrouble::ReadOnlyFolder, HistoryTrouble::Locked}) {
        SCOPED_TRACE(static_cast<int>(trouble));
        // This folder holds only the settings files; the troubled history lives at place.path().
        QTemporaryDir dir;
        TroubledHistory place(trouble);
        HistoryStore store(place.path());
        // A short busy timeout makes the locked history fail after a brief wait.
        store.setBusyTimeout(kShortBusyMs);
        OneServo one;
        // Two writes in a row, to show that each command tells the trouble again and not only the
        // first one.
        for (const int travel : {77, 78}) {
            const CliRun written =
                RunCli(one.sim, {QStringLiteral("write"), TravelFile(dir, travel)}, {}, {}, &store);
            EXPECT_EQ(written.exitCode, exitcode::kOk);
            EXPECT_EQ(written.out, QStringLiteral("adapter: sim:1\nverified\n"));
            EXPECT_EQ(one.servo().memory[blk::kTravel], travel);
            const QString& err = written.err;
            // A damaged file is moved aside once, and the new one takes every entry after.
            if (trouble == HistoryTrouble::Damaged && travel == 78) {
                EXPECT_TRUE(err.isEmpty()) << err.toStdString();
                continue;
            }
            // Exactly one line on stderr, with the prefix, containing the words this kind of
            // trouble must use.
            ASSERT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
            EXPECT_TRUE(err.startsWith(QLatin1String("servoprog-cli: "))) << err.toStdString();
            EXPECT_TRUE(err.contains(place.expectedWords())) << err.toStdString();
        }
        // Once a damaged file has been moved aside, recording works again, so the checks for lost
        // entries below do not apply to it.
        if (trouble == HistoryTrouble::Damaged)
            continue;
        // Scripts see it in the result, and a batch counts the servos not recorded.
        const CliRun json =
            RunCli(one.sim, {QStringLiteral("--json"), QStringLiteral("write"), TravelFile(dir, 76)}, {}, {}, &store);
        EXPECT_EQ(json.exitCode, exitcode::kOk);
        // toBool(true) makes a missing "recorded" member count as true, so the check passes only
        // if the member is present and false.
        EXPECT_FALSE(QJsonDocument::fromJson(json.out.toUtf8())[QStringLiteral("recorded")].toBool(true))
            << json.out.toStdString();
        const CliRun batch = RunCli(one.sim,
                                    {QStringLiteral("--json"), QStringLiteral("program"), TravelFile(dir, 75),
                                     QStringLiteral("--count"), QStringLiteral("1")},
                                    {}, {}, &store);
        const QStringList lines = batch.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        // The batch's last JSON line is the summary, and it counts the one servo that was not
        // recorded.
        EXPECT_EQ(QJsonDocument::fromJson(lines.last().toUtf8())[QStringLiteral("summary")][QStringLiteral("not_recorded")]
                      .toInt(),
                  1)
            << batch.out.toStdString();
    }
}

// Sixteen batch workers, each on its own thread with its own connection: every servo they
// programmed is one entry. The run of 1,000 servos is bench/history_batch_bench.
TEST(CliHistoryBatch, SixteenWorkersRecordEveryServoOnce)
{
    // Sixteen adapters share 48 servos, so each adapter programs several in turn.
    constexpr int kAdapters = 16;
    constexpr int kServos = 48;
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    SimController sim;
    for (int i = 0; i < kAdapters; ++i)
        sim.plugAdapter()->servo = SimServo::family850();
    SimOperator op(sim);
    const CliRun batch =
        RunCli(sim, {QStringLiteral("program"), TravelFile(dir, 77), QStringLiteral("--count"), QString::number(kServos)},
               {}, [&op](const QString& path) { op.servoDone(path); }, &store);
    EXPECT_EQ(batch.exitCode, exitcode::kOk) << batch.err.toStdString();
    const QStringList lines = batch.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each servo's line, and the summary.
    ASSERT_EQ(lines.size(), kServos + 1);
    std::map<QString, int> servosPerAdapter;
    // Field 1 of each space-separated servo line is the adapter. The i + 1 bound leaves out the
    // summary line.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        ++servosPerAdapter[lines[i].section(QLatin1Char(' '), 1, 1)];

    HistoryConnection connection(store);
    // Unfiltered: every entry the workers wrote.
    const std::vector<HistoryEntry> entries = connection.list({}, false).value_or(std::vector<HistoryEntry>());
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kServos));
    std::map<QString, int> entriesPerAdapter;
    std::set<qint64> ids;
    for (const HistoryEntry& e : entries) {
        EXPECT_EQ(e.command, HistoryCommand::Program);
        EXPECT_EQ(e.frontEnd, FrontEnd::Batch);
        EXPECT_TRUE(e.ok);
        ++entriesPerAdapter[e.adapter];
        ids.insert(e.id);
    }
    // As many distinct ids as servos, so no two workers' connections were given the same entry id.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kServos));
    // Each adapter has as many entries as the lines it printed, so no servo was recorded twice or
    // under another adapter.
    EXPECT_EQ(entriesPerAdapter, servosPerAdapter);
}

// The disk fills up in the middle of a batch: programming goes on, and every servo whose entry
// was lost is told on stderr, marked in its result and counted in the summary.
TEST(CliHistoryBatch, ADiskFullMidBatchTellsEachServoNotRecorded)
{
    constexpr int kAdapters = 4;
    constexpr int kServos = 24;
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    {
        // Listing through a connection first, so the page count below is taken after the tables
        // exist.
        HistoryConnection prepared(store);
        ASSERT_TRUE(prepared.list({}, false).has_value());
    }
    // Room for a few entries beside the empty tables, and then none.
    store.setPageLimit(CountPages(store.path()) + 1);
    SimController sim;
    for (int i = 0; i < kAdapters; ++i)
        sim.plugAdapter()->servo = SimServo::family850();
    SimOperator op(sim);
    const CliRun batch = RunCli(sim,
                                {QStringLiteral("--json"), QStringLiteral("program"), TravelFile(dir, 77),
                                 QStringLiteral("--count"), QString::number(kServos)},
                                {}, [&op](const QString& path) { op.servoDone(path); }, &store);
    EXPECT_EQ(batch.exitCode, exitcode::kOk) << batch.err.toStdString();
    QStringList lines = batch.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kServos + 1);
    // takeLast takes the summary away, leaving only the servo lines in `lines`.
    const QJsonObject summary = QJsonDocument::fromJson(lines.takeLast().toUtf8())[QStringLiteral("summary")].toObject();
    QStringList lost;
    for (const QString& line : lines) {
        const QJsonDocument servo = QJsonDocument::fromJson(line.toUtf8());
        EXPECT_EQ(servo[QStringLiteral("result")].toString(), QStringLiteral("ok"));
        // A servo line without "recorded" counts as recorded. For each lost servo, the stderr line
        // it must have is built from its name and adapter.
        if (!servo[QStringLiteral("recorded")].toBool(true))
            lost << QStringLiteral("servoprog-cli: servo %1 on %2 was not recorded in the history")
                        .arg(servo[QStringLiteral("servo")][QStringLiteral("name")].toString(),
                             servo[QStringLiteral("adapter")].toString());
    }
    // At least one entry fits before the limit and at least one does not, so the batch crosses the
    // full disk partway through.
    EXPECT_GT(lost.size(), 0);
    EXPECT_LT(lost.size(), kServos);
    EXPECT_EQ(summary[QStringLiteral("programmed")].toInt(), kServos);
    // Every servo is still programmed, and the summary's not_recorded count matches the servo
    // lines that say false.
    EXPECT_EQ(summary[QStringLiteral("not_recorded")].toInt(), lost.size());
    // The trouble's cause, told again whenever an entry was written in between, and each servo it
    // cost.
    const QStringList err = batch.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The stderr lines about single servos must be exactly the lost ones, in the same order.
    const QStringList servosTold = err.filter(QRegularExpression(QStringLiteral("^servoprog-cli: servo ")));
    EXPECT_EQ(servosTold, lost);
    // Every other stderr line is the cause, which asks for space on the disk.
    for (const QString& line : err)
        EXPECT_TRUE(servosTold.contains(line) || line.contains(QLatin1String("free some space on its disk")))
            << line.toStdString();
    // What was recorded is complete; what was lost is at most a started entry.
    HistoryConnection connection(store);
    const std::vector<HistoryEntry> entries = connection.list({}, false).value_or(std::vector<HistoryEntry>());
    // Entries that are completed and ok number exactly as many as the servos not lost; any entry
    // that was lost left at most one started entry behind.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const HistoryEntry& e) { return e.state == EntryState::Completed && e.ok; }),
              kServos - lost.size());
}

// The history's -wal and -shm are removed while this program records: its next entry is told as
// not kept, and the entry another program wrote meanwhile stays in the history.
TEST(CliHistoryProcess, CompanionsRemovedWhileRecordingAreToldAndLoseNoOtherEntry)
{
    QTemporaryDir home;
    // A subfolder of the fake data home, the same file that the child process finds through
    // XDG_DATA_HOME.
    const QString path = home.filePath(QStringLiteral("servoprog/history.sqlite"));
    HistoryStore store(path);
    QStringList told;
    // Collects every trouble line the store reports, to check that the removal is told exactly
    // once.
    QObject::connect(&store, &HistoryStore::troubleReported, [&told](const QString& line) { told << line; });
    HistoryConnection connection(store);
    // Adds a new Write sample entry through the one open connection and returns whether the add
    // succeeded.
    const auto add = [&connection] {
        HistoryEntry entry = SampleEntry(QStringLiteral("SP 855"), HistoryCommand::Write, QDateTime::currentDateTimeUtc());
        return connection.add(entry);
    };
    ASSERT_TRUE(add());
    // The companions are removed while the connection that wrote the first entry is still open.
    ASSERT_TRUE(QFile::remove(path + QStringLiteral("-wal")));
    ASSERT_TRUE(QFile::remove(path + QStringLiteral("-shm")));

    // A separate process records a read into the same history while this one still holds its
    // connection.
    const Finished other = RunCliProcess({QStringLiteral("--simulate"), QStringLiteral("read")},
                                         {QStringLiteral("XDG_DATA_HOME=") + home.path()});
    ASSERT_EQ(other.exitCode, exitcode::kOk) << other.err.toStdString();
    // The first add after the removal fails, and the report names both removed companions by their
    // paths.
    EXPECT_FALSE(add());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("%1-wal and %1-shm of the history were removed").arg(path)))
        << told[0].toStdString();
    // Once told, the connection records again.
    ASSERT_TRUE(add());
    std::vector<HistoryCommand> commands;
    for (const HistoryEntry& e : connection.list({}, false).value_or(std::vector<HistoryEntry>()))
        commands.push_back(e.command);
    // The history then holds exactly one Write and the other program's Read, in the order list
    // gives with `false`.
    EXPECT_EQ(commands, (std::vector<HistoryCommand>{HistoryCommand::Write, HistoryCommand::Read}));
}

// The environment variable, read by the program itself.
TEST(CliHistoryProcess, TheEnvironmentTurnsRecordingOff)
{
    QTemporaryDir home;
    // Starts the real program with the fake data home and the given value of the variable, waits
    // up to a minute, and returns the exit code and stderr.
    const auto runWith = [&home](const QString& value, const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        environment.insert(QLatin1String(kHistoryVariable), value);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(SERVOPROG_CLI), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    };
    const QStringList read{QStringLiteral("--simulate"), QStringLiteral("read")};
    EXPECT_EQ(runWith(QStringLiteral("off"), read).first, exitcode::kOk);
    // With off no history file is made, so there is nothing to count; with on, the one read is
    // counted.
    EXPECT_EQ(CountEntries(home.filePath(QStringLiteral("servoprog/history.sqlite"))), -1);
    EXPECT_EQ(runWith(QStringLiteral("on"), read).first, exitcode::kOk);
    EXPECT_EQ(CountEntries(home.filePath(QStringLiteral("servoprog/history.sqlite"))), 1);
    // Any value other than on or off is bad input, told in one line.
    const auto [status, err] = runWith(QStringLiteral("sometimes"), read);
    EXPECT_EQ(status, exitcode::kBadInput);
    EXPECT_EQ(err, QStringLiteral("servoprog-cli: SERVOPROG_HISTORY must be on or off\n"));
}

} // namespace

namespace {

// --since: the time each accepted form stands for, and forms refused with exit 2.
TEST(CliHistorySince, TakesISO8601DatesAndTimesOnly)
{
    // Parses only; argv[0] is the program name, and nothing runs.
    const auto since = [](const char* text) {
        return ParseCommandLine({QStringLiteral("servoprog-cli"), QStringLiteral("history"), QStringLiteral("--since"),
                                 QString::fromLatin1(text)});
    };
    const QDate day(2026, 3, 29);
    const struct {
        const char* text;
        QDateTime utc;
    } accepted[] = {
        {"2026-03-29", QDateTime(day, QTime(0, 0), QTimeZone::utc())},
        {"2026-03-29T02:30", QDateTime(day, QTime(2, 30), QTimeZone::utc())},
        {"2026-03-29T02:30:15.250Z", QDateTime(day, QTime(2, 30, 15, 250), QTimeZone::utc())},
        {"2026-03-29T02:30:00+02:00", QDateTime(day, QTime(0, 30), QTimeZone::utc())},
        {"2026-03-29T02:30:00-0530", QDateTime(day, QTime(8, 0), QTimeZone::utc())},
    };
    for (const auto& row : accepted) {
        SCOPED_TRACE(row.text);
        const CommandLine parsed = since(row.text);
        ASSERT_TRUE(parsed.options.has_value()) << parsed.text.toStdString();
        EXPECT_EQ(parsed.options->since, row.utc);
    }
    // Refused: trailing text, a time without a date, hour 25, 30 February, second 60, the offset
    // +15:00, a dotted date, a word, and the empty string.
    for (const char* text : {"2026-03-29xyz", "T25:00:00", "2026-03-29T25:00:00", "2026-02-30", "2026-03-29T02:30:60",
                             "2026-03-29T02:30+15:00", "29.03.2026", "yesterday", ""}) {
        SCOPED_TRACE(text);
        const CommandLine parsed = since(text);
        EXPECT_FALSE(parsed.options.has_value());
        EXPECT_EQ(parsed.exitCode, exitcode::kBadInput);
        // Every refusal shows the accepted form.
        EXPECT_TRUE(parsed.text.contains(QLatin1String("YYYY-MM-DDThh:mm"))) << parsed.text.toStdString();
    }
}

} // namespace

// Names that carry a TAB, a newline or a spreadsheet formula stay one field in every output, and
// the export never replaces the history's own files.
TEST_F(CliHistory, HostileNamesStayFieldsAndTheExportKeepsTheHistory)
{
    {
        HistoryConnection connection(store);
        // The servo name holds a formula, a quote, a TAB, a control character and a backslash. The
        // package name starts with @ and holds a TAB and a newline, and the line starts with a
        // minus sign.
        HistoryEntry entry = SampleEntry(QStringLiteral("=HYPERLINK(\"x\")\tB\x01\\"), HistoryCommand::Flash,
                                         QDateTime::currentDateTimeUtc());
        entry.packageName = QStringLiteral("@evil\tname\n.sfw");
        entry.line = QStringLiteral("-2+3");
        ASSERT_TRUE(connection.add(entry));
    }
    const CliRun listed = run({QStringLiteral("history")});
    // The plain list is still one line, with only its seven separator TABs, so the TAB and newline
    // inside fields do not show as raw characters.
    EXPECT_EQ(listed.out.count(QLatin1Char('\n')), 1) << listed.out.toStdString();
    EXPECT_EQ(listed.out.count(QLatin1Char('\t')), 7) << listed.out.toStdString();
    // The JSON line, written member by member, is what Qt writes for the object it holds.
    for (const QStringList& json : {QStringList{QStringLiteral("history"), QStringLiteral("--json")},
                                    QStringList{QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("1"),
                                                QStringLiteral("--json")}}) {
        const CliRun line = run(json);
        const QJsonObject o = QJsonDocument::fromJson(line.out.toUtf8()).object();
        // The JSON gives the name back exactly as stored.
        EXPECT_EQ(o[QStringLiteral("servo")][QStringLiteral("name")].toString(), QStringLiteral("=HYPERLINK(\"x\")\tB\x01\\"));
        EXPECT_EQ(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'), line.out);
    }

    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    ASSERT_EQ(run({QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("--csv"), csv}).exitCode,
              exitcode::kOk);
    QFile exported(csv);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray text = exported.readAll();
    // In the CSV, fields that start with =, @ or - get a leading apostrophe. Fields with a quote,
    // TAB or newline are put in quotes, with inner quotes doubled; -2+3 has none of these and
    // stays unquoted.
    EXPECT_TRUE(text.contains(",\"'=HYPERLINK(\"\"x\"\")\tB\x01\\\",")) << text.constData();
    EXPECT_TRUE(text.contains(",'-2+3,")) << text.constData();
    EXPECT_TRUE(text.contains(",\"'@evil\tname\n.sfw\",")) << text.constData();

    // A snapshot of the database file's bytes before the refused exports.
    const QByteArray live = [this] {
        QFile file(store.path());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // Exporting onto the history file or its -wal is refused as bad input.
    for (const QString& own : {store.path(), store.path() + QStringLiteral("-wal")}) {
        SCOPED_TRACE(own.toStdString());
        const CliRun refused = run({QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("--csv"), own});
        EXPECT_EQ(refused.exitCode, exitcode::kBadInput);
        EXPECT_TRUE(refused.err.contains(QLatin1String("a file of the history itself"))) << refused.err.toStdString();
    }
    QFile file(store.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The database file is byte for byte the same after both refusals.
    EXPECT_EQ(file.readAll(), live);
}

// The adapter's answer to the block write goes missing after the servo took the block: the
// write fails, and the entry holds what the servo holds, read back.
TEST_F(CliHistory, AFailedWriteRecordsTheBlockReadBack)
{
    const ParamBlockBytes untouched = one.servo().memory;
    // A fault that keeps the adapter from answering the block write, after the servo has taken the
    // block.
    one.adapter->addFault({SimFault::Kind::NoReply, proto::kCmdWriteBlock, 0, 0});
    const CliRun failed = run({QStringLiteral("write"), TravelFile(dir, 77)});
    EXPECT_NE(failed.exitCode, exitcode::kOk);
    // The command failed, yet the servo holds the new block.
    ASSERT_NE(one.servo().memory, untouched);
    const std::vector<HistoryEntry> recorded = entries();
    ASSERT_EQ(recorded.size(), 1U);
    const HistoryEntry& e = recorded.front();
    // Not ok but completed: the entry is closed, with the block read back as its after.
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.state, EntryState::Completed);
    EXPECT_EQ(e.before, untouched);
    EXPECT_EQ(e.after, one.servo().memory);
    ASSERT_TRUE(e.sent.has_value());
    // sent holds the block that was sent, with travel 77.
    EXPECT_EQ(e.sent->at(blk::kTravel), 77);
}

// The moment the first report that can change the servo goes out, the history already holds the
// command's entry as started, with the block before and, for a block, the one being sent.
TEST_F(CliHistory, TheEntryIsStartedBeforeTheFirstChangingReport)
{
    // A first write, with travel 78, gives the restore row an entry to restore.
    ASSERT_EQ(run({QStringLiteral("write"), TravelFile(dir, 78)}).exitCode, exitcode::kOk);
    const QString writeId = QString::number(entries().front().id);
    const QString demo = QStringLiteral(SERVOPROG_DEMO_PACKAGE);
    const struct {
        const char* name;
        QStringList arguments;
        // The command byte of the first report that changes the servo, and whether the entry must
        // already hold a block being sent.
        std::uint8_t firstChange;
        bool sendsBlock;
    } rows[] = {
        {"write", {QStringLiteral("write"), TravelFile(dir, 77)}, proto::kCmdWriteBlock, true},
        {"restore", {QStringLiteral("restore"), writeId, QStringLiteral("--yes")}, proto::kCmdWriteBlock, true},
        {"default", {QStringLiteral("default"), QStringLiteral("--yes")}, proto::kCmdRestoreDefaults, false},
        {"program", {QStringLiteral("program"), TravelFile(dir, 76), QStringLiteral("--count"), QStringLiteral("1")},
         proto::kCmdWriteBlock, true},
        {"flash", {QStringLiteral("flash"), demo, QStringLiteral("--no-backup")}, proto::kCmdBootProgram, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ParamBlockBytes before = one.servo().memory;
        std::optional<HistoryEntry> seen;
        bool first = true;
        const QString path = store.path();
        // Runs on the thread that sends, under the adapter's lock: the history is read as another
        // program would, with a store of its own.
        one.adapter->onReport = [&](const Report& report) {
            // Byte 1 of a report is its command. std::exchange lets only the first report with
            // that command take a look.
            if (report[1] != row.firstChange || !std::exchange(first, false))
                return;
            HistoryStore reader(path);
            HistoryConnection connection(reader);
            const std::vector<HistoryEntry> newest =
                connection.list({{}, std::nullopt, std::nullopt, 1}, true).value_or(std::vector<HistoryEntry>());
            if (!newest.empty())
                seen = newest.front();
        };
        // Every entry seen must be newer than this one, so it belongs to the run that follows.
        const qint64 lastId = entries().front().id;
        EXPECT_EQ(run(row.arguments).exitCode, exitcode::kOk);
        // Cleared so that later runs do not call a hook that refers to this row.
        one.adapter->onReport = nullptr;
        ASSERT_TRUE(seen.has_value());
        EXPECT_GT(seen->id, lastId);
        EXPECT_EQ(seen->state, EntryState::Started);
        EXPECT_EQ(seen->before, before);
        EXPECT_EQ(seen->sent.has_value(), row.sendsBlock);
        // Once the command is done, the same entry is completed.
        EXPECT_EQ(entries().front().state, EntryState::Completed);
    }
}

// Entries left started by a program that was killed are told on stderr by the next command that
// works on a servo, each once; listing the history tells nothing and leaves them to be told.
TEST_F(CliHistory, InterruptedEntriesAreToldOnceByTheNextServoCommand)
{
    std::vector<HistoryEntry> left;
    {
        HistoryConnection connection(store);
        for (HistoryCommand command : {HistoryCommand::Write, HistoryCommand::Flash}) {
            // add fills in each entry's id, which the expected messages below use.
            HistoryEntry e = SampleEntry(QStringLiteral("SP 850"), command, QDateTime::currentDateTimeUtc());
            e.state = EntryState::Started;
            ASSERT_TRUE(connection.add(e));
            left.push_back(e);
        }
    }
    // After this call, the two started entries count as left by a program that no longer runs.
    EndOwners(store.path());

    // Listing the history touches no servo, so it tells nothing and leaves the entries untold.
    EXPECT_EQ(run({QStringLiteral("history")}).err, QString());
    const CliRun first = run({QStringLiteral("read")});
    EXPECT_EQ(first.exitCode, exitcode::kOk);
    // Each entry is told once, oldest first, with advice by command: for a write the servo may
    // hold either block, and a flash must be done again.
    EXPECT_EQ(first.err, QStringLiteral("servoprog-cli: history entry %1 was interrupted: the servo may hold either "
                                        "settings\nservoprog-cli: history entry %2 was interrupted: flash the servo again\n")
                             .arg(left[0].id)
                             .arg(left[1].id));
    // The second read tells nothing, since both entries are now marked.
    EXPECT_EQ(run({QStringLiteral("read")}).err, QString());
    const std::vector<HistoryEntry> recorded = entries();
    // The two samples and the two reads. Newest come first, so the samples, now marked
    // interrupted, are the last two.
    ASSERT_EQ(recorded.size(), 4U);
    EXPECT_EQ(recorded[2].state, EntryState::Interrupted);
    EXPECT_EQ(recorded[3].state, EntryState::Interrupted);
}
