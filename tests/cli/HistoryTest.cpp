// servoprog-cli and its history: what each command records, restore, the history subcommands,
// and programming that goes on when the history is in trouble. Real SQLite files throughout.
#include "cli/ExitCode.h"
#include "history/HistoryStore.h"
#include "params/SettingsFile.h"
#include "sim/SimOperator.h"
#include "tests/cli/CliRun.h"
#include "tests/support/HistoryFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace settings;

// A settings file that sets the travel of a family-850 servo.
QString travelFile(const QTemporaryDir& dir, int travel)
{
    ParamBlockBytes block = SimServo::family850().memory;
    FullSettings values = ShowFull(block);
    values.travel = travel;
    StoreFull(values, block);
    const QString path = dir.filePath(QStringLiteral("travel-%1.json").arg(travel));
    SaveSettingsFile(path, Family::Full850, block, {});
    return path;
}

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

class CliHistory : public testing::Test {
protected:
    CliRun run(const QStringList& arguments, Terminal terminal = {})
    {
        return RunCli(one.sim, arguments, std::move(terminal), {}, &store);
    }
    std::vector<HistoryEntry> entries()
    {
        HistoryConnection connection(store);
        return connection.list({}, true).value_or(std::vector<HistoryEntry>());
    }

    QTemporaryDir dir;
    HistoryStore store{dir.filePath(QStringLiteral("history.sqlite"))};
    OneServo one;
};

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
    const QString demo = QStringLiteral(SERVOPROG_DEMO_PACKAGE);
    const Row rows[] = {
        {"read", {QStringLiteral("read")}, HistoryCommand::Read, false, false, {}},
        {"diff with the servo", {QStringLiteral("diff"), QStringLiteral("servo"), travelFile(dir, 77)},
         HistoryCommand::Read, false, false, {}},
        {"write", {QStringLiteral("write"), travelFile(dir, 77)}, HistoryCommand::Write, true, true, {}},
        {"default", {QStringLiteral("default"), QStringLiteral("--yes")}, HistoryCommand::Default, true, true, {}},
        {"flash", {QStringLiteral("flash"), demo, QStringLiteral("--no-backup")}, HistoryCommand::Flash, false, false,
         demo},
        {"flash after a backup", {QStringLiteral("flash"), demo, QStringLiteral("--backup"), dir.filePath("b.svo")},
         HistoryCommand::Flash, false, false, demo},
        {"program", {QStringLiteral("program"), travelFile(dir, 77), QStringLiteral("--count"), QStringLiteral("1")},
         HistoryCommand::Program, true, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir fresh;
        HistoryStore history(fresh.filePath(QStringLiteral("history.sqlite")));
        OneServo servo;
        // Settings apart from the factory's, so that DEFAULT changes them too.
        servo.servo().memory[blk::kTravel] = 99;
        const ParamBlockBytes before = servo.servo().memory;
        const CliRun done = RunCli(servo.sim, row.arguments, {}, {}, &history);
        ASSERT_LE(done.exitCode, exitcode::kDiffers) << done.err.toStdString();
        EXPECT_TRUE(done.err.isEmpty()) << done.err.toStdString();

        HistoryConnection connection(history);
        const std::vector<HistoryEntry> recorded = connection.list({}, true).value_or(std::vector<HistoryEntry>());
        ASSERT_EQ(recorded.size(), 1U);
        const HistoryEntry& e = recorded.front();
        EXPECT_EQ(e.command, row.command);
        EXPECT_EQ(e.frontEnd, row.command == HistoryCommand::Program ? FrontEnd::Batch : FrontEnd::Cli);
        EXPECT_EQ(e.adapter, QStringLiteral("sim:1"));
        EXPECT_EQ(e.servo.family, Family::Full850);
        EXPECT_EQ(e.servo.name, QStringLiteral("SP 850"));
        EXPECT_EQ(e.servo.productionDate, QStringLiteral("2021-05-17"));
        EXPECT_EQ(e.servo.firmwareVersion, QStringLiteral("V010E05"));
        EXPECT_TRUE(e.ok) << e.line.toStdString();
        EXPECT_FALSE(e.line.isEmpty());
        EXPECT_EQ(e.before, before);
        EXPECT_EQ(servo.servo().memory != before, row.changes);
        if (row.readsBack)
            EXPECT_EQ(e.after, servo.servo().memory);
        else
            EXPECT_FALSE(e.after.has_value());
        EXPECT_EQ(e.packageName, row.package.isEmpty() ? QString() : QStringLiteral("demo-firmware.sfw"));
        EXPECT_EQ(e.packageSha256, row.package.isEmpty() ? QByteArray() : sha256Of(row.package));
    }
}

TEST_F(CliHistory, RestorePutsBackTheRecordedBytes)
{
    const ParamBlockBytes untouched = one.servo().memory;
    ASSERT_EQ(run({QStringLiteral("write"), travelFile(dir, 77)}).exitCode, exitcode::kOk);
    const ParamBlockBytes changed = one.servo().memory;
    ASSERT_NE(changed, untouched);
    const qint64 id = entries().front().id;

    // Off a terminal, only with --yes.
    const CliRun unconfirmed = run({QStringLiteral("restore"), QString::number(id)});
    EXPECT_EQ(unconfirmed.exitCode, exitcode::kBadInput);
    EXPECT_EQ(one.servo().memory, changed);

    const CliRun restored = run({QStringLiteral("restore"), QString::number(id), QStringLiteral("--yes")});
    EXPECT_EQ(restored.exitCode, exitcode::kOk) << restored.err.toStdString();
    EXPECT_EQ(restored.out, QStringLiteral("adapter: sim:1\nverified\n"));
    EXPECT_EQ(one.servo().memory, untouched);
    const std::vector<HistoryEntry> now = entries();
    ASSERT_EQ(now.size(), 2U);
    EXPECT_EQ(now.front().command, HistoryCommand::Restore);
    EXPECT_EQ(now.front().before, changed);
    EXPECT_EQ(now.front().after, untouched);
}

TEST_F(CliHistory, RestoreRefusesAServoOfAnotherModel)
{
    ASSERT_EQ(run({QStringLiteral("write"), travelFile(dir, 77)}).exitCode, exitcode::kOk);
    const QString id = QString::number(entries().front().id);
    const struct {
        const char* name;
        std::function<void(SimServo&)> swap;
    } rows[] = {
        {"another name", [](SimServo& s) { s.setName("SP 999"); }},
        {"another family", [](SimServo& s) { s = SimServo::family855(); }},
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
        EXPECT_EQ(entries().size(), 1U);
    }
}

TEST_F(CliHistory, ListShowExportAndForget)
{
    ASSERT_EQ(run({QStringLiteral("read")}).exitCode, exitcode::kOk);
    ASSERT_EQ(run({QStringLiteral("write"), travelFile(dir, 77)}).exitCode, exitcode::kOk);
    ASSERT_EQ(run({QStringLiteral("read")}).exitCode, exitcode::kOk);

    const auto ids = [this](const QStringList& arguments) {
        const CliRun listed = run(QStringList{QStringLiteral("history"), QStringLiteral("--json")} + arguments);
        EXPECT_EQ(listed.exitCode, exitcode::kOk) << listed.err.toStdString();
        std::vector<int> found;
        for (const QJsonValue& e : QJsonDocument::fromJson(listed.out.toUtf8())[QStringLiteral("entries")].toArray())
            found.push_back(e[QStringLiteral("id")].toInt());
        return found;
    };
    EXPECT_EQ(ids({}), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(ids({QStringLiteral("--command"), QStringLiteral("read"), QStringLiteral("--limit"), QStringLiteral("1")}),
              std::vector<int>{3});
    EXPECT_EQ(ids({QStringLiteral("--servo"), QStringLiteral("SP 850"), QStringLiteral("--since"),
                   QStringLiteral("2000-01-01")}),
              (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(ids({QStringLiteral("--servo"), QStringLiteral("SP 855")}), std::vector<int>{});

    const QStringList plain = run({QStringLiteral("history")}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(plain.size(), 3);
    EXPECT_TRUE(plain[1].startsWith(QLatin1String("2\t"))) << plain[1].toStdString();
    EXPECT_TRUE(plain[1].contains(QLatin1String("\twrite\tSP 850\tok\tcli\tsim:1\tverified")));
    const QStringList table =
        run({QStringLiteral("history")}, {true, {}}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(table.size(), 4);
    EXPECT_TRUE(table[0].startsWith(QLatin1String("ID  TIME (UTC)"))) << table[0].toStdString();

    const CliRun shown = run({QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("2")});
    EXPECT_EQ(shown.exitCode, exitcode::kOk);
    EXPECT_TRUE(shown.out.contains(QLatin1String("\nsettings before -> after:\n    travel: 120 -> 77\n")))
        << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains(QLatin1String("result            ok: verified\n")));
    const CliRun missing = run({QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("9")});
    EXPECT_EQ(missing.exitCode, exitcode::kBadInput);
    EXPECT_EQ(missing.err, QStringLiteral("servoprog-cli: there is no history entry 9\n"));

    const QString csv = dir.filePath(QStringLiteral("history.csv"));
    EXPECT_EQ(run({QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("--csv"), csv}).exitCode,
              exitcode::kOk);
    QFile exported(csv);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = exported.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5); // heading, three entries, and the end of the last line
    EXPECT_TRUE(lines[0].startsWith("id,time_utc,"));
    EXPECT_TRUE(lines[2].startsWith("2,"));
    EXPECT_TRUE(lines[2].contains(",write,ok,verified,"));
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/history.csv"));
    EXPECT_EQ(run({QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("--csv"), nowhere}).exitCode,
              exitcode::kBadInput);
    EXPECT_FALSE(QFile::exists(nowhere));

    EXPECT_EQ(run({QStringLiteral("history"), QStringLiteral("--forget")}).exitCode, exitcode::kBadInput);
    EXPECT_EQ(entries().size(), 3U);
    EXPECT_EQ(run({QStringLiteral("history"), QStringLiteral("--forget")}, {true, {QStringLiteral("n")}}).exitCode,
              exitcode::kBadInput);
    EXPECT_EQ(entries().size(), 3U);
    EXPECT_EQ(run({QStringLiteral("history"), QStringLiteral("--forget"), QStringLiteral("--yes")}).exitCode,
              exitcode::kOk);
    EXPECT_TRUE(entries().empty());
}

TEST_F(CliHistory, NoHistoryRecordsNothing)
{
    EXPECT_EQ(run({QStringLiteral("--no-history"), QStringLiteral("write"), travelFile(dir, 77)}).exitCode,
              exitcode::kOk);
    EXPECT_EQ(one.servo().memory[blk::kTravel], 77);
    EXPECT_TRUE(entries().empty());
}

TEST(CliHistoryOptions, MistakesAreUsageErrors)
{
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
        const CliRun refused = RunCli(sim, arguments);
        EXPECT_EQ(refused.exitCode, exitcode::kBadInput);
        EXPECT_TRUE(refused.err.startsWith(QLatin1String("servoprog-cli: "))) << refused.err.toStdString();
        EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1);
    }
}

// A history that cannot be written: the servo is programmed all the same, and stderr says so once.
TEST(CliHistoryTrouble, ProgrammingGoesOnAndItIsSaidOnce)
{
    for (const HistoryTrouble trouble :
         {HistoryTrouble::Damaged, HistoryTrouble::ReadOnlyFolder, HistoryTrouble::Locked}) {
        SCOPED_TRACE(static_cast<int>(trouble));
        QTemporaryDir dir;
        TroubledHistory place(trouble);
        HistoryStore store(place.path());
        OneServo one;
        QString err;
        for (const int travel : {77, 78}) {
            const CliRun written =
                RunCli(one.sim, {QStringLiteral("write"), travelFile(dir, travel)}, {}, {}, &store);
            EXPECT_EQ(written.exitCode, exitcode::kOk);
            EXPECT_EQ(written.out, QStringLiteral("adapter: sim:1\nverified\n"));
            EXPECT_EQ(one.servo().memory[blk::kTravel], travel);
            err += written.err;
        }
        ASSERT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        EXPECT_TRUE(err.startsWith(QLatin1String("servoprog-cli: "))) << err.toStdString();
        EXPECT_TRUE(err.contains(place.expectedWords())) << err.toStdString();
    }
}

// Sixteen batch workers, each on its own thread with its own connection: every servo they
// programmed is one entry. The run of 1,000 servos is bench/history_batch_bench.
TEST(CliHistoryBatch, SixteenWorkersRecordEveryServoOnce)
{
    constexpr int kAdapters = 16;
    constexpr int kServos = 48;
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    SimController sim;
    for (int i = 0; i < kAdapters; ++i)
        sim.plugAdapter()->servo = SimServo::family850();
    SimOperator op(sim);
    const CliRun batch =
        RunCli(sim, {QStringLiteral("program"), travelFile(dir, 77), QStringLiteral("--count"), QString::number(kServos)},
               {}, [&op](const QString& path) { op.servoDone(path); }, &store);
    EXPECT_EQ(batch.exitCode, exitcode::kOk) << batch.err.toStdString();
    const QStringList lines = batch.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each servo's line, and the summary.
    ASSERT_EQ(lines.size(), kServos + 1);
    std::map<QString, int> servosPerAdapter;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        ++servosPerAdapter[lines[i].section(QLatin1Char(' '), 0, 0)];

    HistoryConnection connection(store);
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
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kServos));
    EXPECT_EQ(entriesPerAdapter, servosPerAdapter);
}

// The environment variable, read by the program itself.
TEST(CliHistoryProcess, TheEnvironmentTurnsRecordingOff)
{
    QTemporaryDir home;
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
    EXPECT_EQ(CountEntries(home.filePath(QStringLiteral("servoprog/history.sqlite"))), -1);
    EXPECT_EQ(runWith(QStringLiteral("on"), read).first, exitcode::kOk);
    EXPECT_EQ(CountEntries(home.filePath(QStringLiteral("servoprog/history.sqlite"))), 1);
    const auto [status, err] = runWith(QStringLiteral("sometimes"), read);
    EXPECT_EQ(status, exitcode::kBadInput);
    EXPECT_EQ(err, QStringLiteral("servoprog-cli: SERVOPROG_HISTORY must be on or off\n"));
}

} // namespace
