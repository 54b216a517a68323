// A bench with several adapters: no command that changes a servo picks an adapter by itself,
// backups never share a file, and dry runs send nothing that changes a servo.
#include "cli/ExitCode.h"
#include "cli/Options.h"
#include "link/Protocol.h"
#include "params/SettingsFile.h"
#include "tests/cli/CliRun.h"
#include "tests/cli/ProcessRun.h"
#include "tests/support/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using namespace settings;

// Put in front of the arguments of the child-process runs so the CLI works with simulated
// adapters; with --adapters 3 those are sim:1, sim:2 and sim:3, as the refusal output below lists.
const QString kSimulate = QStringLiteral("--simulate");

// Whether a report that changes a servo (a block write, a factory restore, a programming frame)
// reached the adapter.
bool changeSent(const SimAdapter& adapter)
{
    // Only these three command codes count as changes, so the reads a dry run makes to compare
    // against the servo do not make it fail.
    for (const std::uint8_t command : {proto::kCmdWriteBlock, proto::kCmdRestoreDefaults, proto::kCmdBootProgram}) {
        if (!adapter.receivedWith(command).empty())
            return true;
    }
    return false;
}

// Simulated adapters, each with a family-850 servo.
struct Adapters {
    // Plugs count adapters into one controller, each with its own family-850 servo; the tests rely
    // on list[0] answering as sim:1 and list[1] as sim:2 when they name an adapter.
    explicit Adapters(int count)
    {
        for (int i = 0; i < count; ++i) {
            SimAdapter* adapter = sim.plugAdapter();
            // A separate servo per adapter, so a write to one leaves the other's memory as it was.
            adapter->servo = SimServo::family850();
            list.push_back(adapter);
        }
    }
    SimController sim;
    // The adapters in the order they were plugged.
    std::vector<SimAdapter*> list;
};

// A settings file of the simulated servo with another travel.
QString travelFile(const QTemporaryDir& dir, int travel)
{
    // Starting from the simulated servo's own memory makes the file differ from a fresh servo in
    // travel alone, so a write or dry run against it changes or reports just that field.
    ParamBlockBytes block = SimServo::family850().memory;
    FullSettings values = ShowFull(block);
    values.travel = travel;
    StoreFull(values, block);
    // The travel goes into the name, so two travels give two files; a second call with the same
    // travel rewrites the same path, as the dry-run test does for 180.
    const QString path = dir.filePath(QStringLiteral("travel-%1.json").arg(travel));
    SaveSettingsFile(path, Family::Full850, block, {});
    return path;
}

QStringList filesIn(const QString& folder)
{
    // System and hidden entries are counted as well, so any extra file beside the backups makes a
    // count check fail.
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
}

TEST(Workshop, CommandsThatChangeAServoRefuseToChooseAmongSeveralAdapters)
{
    QTemporaryDir dir;
    // Points the child processes' data home into the temporary folder, so the history the named
    // write leaves goes away with the test.
    const QStringList data{QStringLiteral("XDG_DATA_HOME=") + dir.filePath(QStringLiteral("data"))};
    const QString settings = travelFile(dir, 150);
    const QStringList three{kSimulate, QStringLiteral("--adapters"), QStringLiteral("3")};
    // Named, the adapter is used, and the history gets an entry to restore.
    const Finished named = RunCliProcess(three + QStringList{QStringLiteral("--adapter"), QStringLiteral("sim:2"),
                                                             QStringLiteral("write"), settings},
                                         data);
    // Stops here if the named write fails, since the restore case below names the history entry
    // that write leaves.
    ASSERT_EQ(named.exitCode, exitcode::kOk) << named.err.toStdString();
    EXPECT_EQ(named.out, QStringLiteral("adapter: sim:2\nverified\n"));

    // Every command that can change a servo is refused alike, a write with --dry-run included,
    // though it would send no change.
    const QStringList refused[] = {
        {QStringLiteral("write"), settings},
        {QStringLiteral("write"), settings, QStringLiteral("--dry-run")},
        {QStringLiteral("default"), QStringLiteral("--yes")},
        {QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE), QStringLiteral("--no-backup")},
        {QStringLiteral("restore"), QStringLiteral("1"), QStringLiteral("--yes")},
        {QStringLiteral("set"), QStringLiteral("travel=150")},
    };
    for (const QStringList& command : refused) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        // Each run is a new process with the same data home.
        const Finished run = RunCliProcess(three + command, data);
        EXPECT_EQ(run.exitCode, exitcode::kBadInput);
        // The refusal goes to standard error, and the adapters to choose from go to standard
        // output, one per line in plug order.
        EXPECT_EQ(run.err, QStringLiteral("servoprog-cli: more than one adapter; pick one with --adapter:\n"));
        EXPECT_EQ(run.out, QStringLiteral("sim:1\nsim:2\nsim:3\n"));
    }
    // Looking needs no choice: the first adapter answers.
    EXPECT_EQ(RunCliProcess(three + QStringList{QStringLiteral("info")}, data).exitCode, exitcode::kOk);
}

// An adapter named by its port answers to that name as to its path; a refusal sends nothing.
TEST(Workshop, AnAdapterIsNamedByItsPortAsWellAsByItsPath)
{
    // Runs in process against the bench's controller, so the test can give adapters stable names
    // and then look at what each one received.
    QTemporaryDir dir;
    Adapters bench(2);
    bench.list[0]->setStableName(QStringLiteral("usb-1-1.2"));
    bench.list[1]->setStableName(QStringLiteral("usb-1-1.3"));
    // Plain list: stable name, adapter path, the adapter's description and whether it can be
    // opened, two spaces apart.
    const CliRun list = RunCli(bench.sim, {QStringLiteral("list")});
    EXPECT_EQ(list.out, QStringLiteral("usb-1-1.2  sim:1  USB Servo Programmer 1.2  can be opened\n"
                                       "usb-1-1.3  sim:2  USB Servo Programmer 1.2  can be opened\n"));
    // --adapter filters the list too: given a stable name, only that adapter appears, and its JSON
    // carries both the name and the sim path.
    const CliRun listed = RunCli(bench.sim, {QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("--adapter"),
                                             QStringLiteral("usb-1-1.3")});
    const QJsonArray adapters = QJsonDocument::fromJson(listed.out.toUtf8())[QStringLiteral("adapters")].toArray();
    ASSERT_EQ(adapters.size(), 1);
    EXPECT_EQ(adapters[0][QStringLiteral("name")].toString(), QStringLiteral("usb-1-1.3"));
    EXPECT_EQ(adapters[0][QStringLiteral("adapter")].toString(), QStringLiteral("sim:2"));

    const QString settings = travelFile(dir, 150);
    // No --adapter with two adapters: refused, with both listed as name (path); neither adapter
    // received anything, so the refusal comes before any is opened.
    const CliRun refused = RunCli(bench.sim, {QStringLiteral("write"), settings});
    EXPECT_EQ(refused.exitCode, exitcode::kBadInput);
    EXPECT_EQ(refused.out, QStringLiteral("usb-1-1.2 (sim:1)\nusb-1-1.3 (sim:2)\n"));
    EXPECT_TRUE(bench.list[0]->received.empty());
    EXPECT_TRUE(bench.list[1]->received.empty());

    // Named by its stable name, the write reaches list[1] only: list[0] gets no change and
    // list[1]'s servo now holds the file's travel of 150.
    const CliRun byName = RunCli(bench.sim, {QStringLiteral("write"), settings, QStringLiteral("--adapter"),
                                             QStringLiteral("usb-1-1.3")});
    EXPECT_EQ(byName.exitCode, exitcode::kOk) << byName.err.toStdString();
    EXPECT_FALSE(changeSent(*bench.list[0]));
    EXPECT_FALSE(bench.list[1]->receivedWith(proto::kCmdWriteBlock).empty());
    EXPECT_EQ(ShowFull(bench.list[1]->servo->memory).travel, 150);
}

// The default backups of four updates started together: four files, four paths.
TEST(Workshop, ParallelFlashesBackUpToFilesOfTheirOwn)
{
    // Four real processes share one data home, so all four back up into the same default folder.
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    std::vector<std::unique_ptr<QProcess>> flashes;
    // All four are started before any is waited for, so their runs overlap and their backups are
    // taken close together.
    for (int i = 0; i < 4; ++i) {
        auto& flash = flashes.emplace_back(std::make_unique<QProcess>());
        flash->setProcessEnvironment(environment);
        flash->start(QStringLiteral(SERVOPROG_CLI), {kSimulate, QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE)});
    }
    std::set<QString> printed;
    for (auto& flash : flashes) {
        // ASSERT, so a process that does not finish ends the test before its output is read.
        ASSERT_TRUE(flash->waitForFinished(kFinishMs));
        EXPECT_EQ(flash->exitCode(), exitcode::kOk) << flash->readAllStandardError().toStdString();
        for (const QString& line : QString::fromUtf8(flash->readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // mid(8) drops the eight characters of "backup: ", keeping the path; the set drops
            // duplicates, so four entries mean four different paths.
            if (line.startsWith(QLatin1String("backup: ")))
                printed.insert(line.mid(8));
        }
    }
    EXPECT_EQ(printed.size(), 4U);
    const QString folder = dir.filePath(QStringLiteral("data/servoprog/backups"));
    // Four files as well, so no backup replaced another in the shared folder.
    EXPECT_EQ(filesIn(folder).size(), 4);
    for (const QString& path : printed) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
        // SP_850-yyyyMMdd-HHmmss-zzz-PID.svo
        EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression(QStringLiteral("^SP_850-\\d{8}-\\d{6}-\\d{3}-\\d+\\.svo$"))))
            << path.toStdString();
        // Each backup holds exactly one parameter block.
        EXPECT_EQ(fileBytes(path).size(), kParamBlockSize);
    }
}

TEST(Workshop, BackupsGoWhereTheyAreAskedAndNoFolderIsMade)
{
    QTemporaryDir dir;
    const QString settings = travelFile(dir, 150);
    // Never created by the test; it must still be missing after the refusals, so no refusal makes
    // the folder.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString taken = dir.filePath(QStringLiteral("taken.svo"));
    // An existing backup target whose content must survive the refusal to replace it.
    writeFileBytes(taken, "keep");
    const struct {
        QStringList arguments;
        QString error;
    } refusals[] = {
        {{QStringLiteral("write"), settings, QStringLiteral("--backup-dir"), missing},
         QStringLiteral("the backup folder %1 does not exist").arg(missing)},
        {{QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE), QStringLiteral("--backup-dir"), settings},
         QStringLiteral("the backup folder %1 is not a folder").arg(settings)},
        {{QStringLiteral("write"), settings, QStringLiteral("--backup"), missing + QStringLiteral("/b.svo")},
         QStringLiteral("Cannot create file %1/b.svo: No such file or directory").arg(missing)},
        {{QStringLiteral("write"), settings, QStringLiteral("--backup"), taken},
         QStringLiteral("%1 exists: pass --force to replace it, or back up to another file").arg(taken)},
        {{QStringLiteral("program"), settings, QStringLiteral("--backup-dir"), missing},
         QStringLiteral("the backup folder %1 does not exist").arg(missing)},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.arguments.join(QLatin1Char(' ')).toStdString());
        // A fresh one-adapter bench per case, so the empty received check sees only that case's
        // run and shows the refusal comes before any report is sent.
        Adapters bench(1);
        const CliRun run = RunCli(bench.sim, refusal.arguments);
        EXPECT_EQ(run.exitCode, exitcode::kBadInput);
        // Each message carries the program prefix and a newline; the third reports the file that
        // could not be created inside the missing folder.
        EXPECT_EQ(run.err, QStringLiteral("servoprog-cli: ") + refusal.error + QLatin1Char('\n'));
        EXPECT_TRUE(bench.list[0]->received.empty());
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(fileBytes(taken), "keep");

    // The block as it was before the write, in a file of its own in the folder.
    const QString folder = dir.filePath(QStringLiteral("backups"));
    // The folder has to exist beforehand, since --backup-dir does not create it, as the first
    // refusal shows.
    ASSERT_TRUE(QDir().mkpath(folder));
    // Two adapters, so the write must name sim:1; before is read from list[0], the servo that
    // write changes.
    Adapters bench(2);
    const ParamBlockBytes before = bench.list[0]->servo->memory;
    const CliRun write = RunCli(bench.sim, {QStringLiteral("write"), settings, QStringLiteral("--backup-dir"), folder,
                                            QStringLiteral("--adapter"), QStringLiteral("sim:1"), QStringLiteral("--json")});
    ASSERT_EQ(write.exitCode, exitcode::kOk) << write.err.toStdString();
    // With --json, the backup path is taken from the output's backup field.
    const QString backup = QJsonDocument::fromJson(write.out.toUtf8())[QStringLiteral("backup")].toString();
    EXPECT_EQ(QFileInfo(backup).absolutePath(), folder);
    // The backup loads as the block from before the write, while the servo now holds travel 150.
    EXPECT_EQ(LoadSettingsFile(backup).block, before);
    EXPECT_EQ(ShowFull(bench.list[0]->servo->memory).travel, 150);

    // A batch backs each servo up before writing it.
    const CliRun batch = RunCli(bench.sim, {QStringLiteral("program"), travelFile(dir, 170), QStringLiteral("--count"),
                                            QStringLiteral("2"), QStringLiteral("--backup-dir"), folder});
    ASSERT_EQ(batch.exitCode, exitcode::kOk) << batch.err.toStdString();
    // Two servos programmed give two indented backup lines in the folder.
    EXPECT_EQ(batch.out.count(QStringLiteral("    backup: ") + folder), 2);
    // Three files in all: the write's backup plus one for each servo of the batch.
    EXPECT_EQ(filesIn(folder).size(), 3);
}

// Parses only, so none of the named files needs to exist.
TEST(Workshop, BackupAndDryRunOptionsGoTogetherOnlyWhereTheyMeanSomething)
{
    const struct {
        QStringList arguments;
        const char* error;
    } cases[] = {
        {{"write", "a.json", "--dry-run", "--backup", "b.svo"}, "--dry-run changes nothing and takes no backup"},
        {{"flash", "p.sfw", "--dry-run", "--no-backup"}, "--dry-run changes nothing and takes no backup"},
        {{"flash", "p.sfw", "--backup", "b.svo", "--backup-dir", "d"}, "--backup, --backup-dir and --no-backup exclude each other"},
        {{"program", "a.json", "--backup", "b.svo"}, "--backup is not an option of program"},
        {{"read", "--dry-run"}, "--dry-run is not an option of read"},
    };
    for (const auto& c : cases) {
        // The program name goes first, as in argv.
        const CommandLine parsed = ParseCommandLine(QStringList{QStringLiteral("servoprog-cli")} + c.arguments);
        EXPECT_FALSE(parsed.options.has_value()) << c.error;
        // The text is the reason followed by the help hint, with the exit code for bad input.
        EXPECT_EQ(parsed.text, QLatin1String(c.error) + QStringLiteral(" (see servoprog-cli --help)"));
        EXPECT_EQ(parsed.exitCode, exitcode::kBadInput);
    }
}

TEST(Workshop, DryRunsShowTheDifferencesAndSendNothingThatChangesTheServo)
{
    QTemporaryDir dir;
    // History lives in the temporary folder and is handed to each in-process run, so restore can
    // find entry 1.
    HistoryStore history(dir.filePath(QStringLiteral("history.sqlite")));
    Adapters bench(1);
    SimAdapter& adapter = *bench.list[0];
    // An entry to restore from: the travel was 120 before it.
    ASSERT_EQ(RunCli(bench.sim, {QStringLiteral("write"), travelFile(dir, 150)}, {}, {}, &history).exitCode, exitcode::kOk);
    // Cleared after the setup write, so changeSent below sees only what the dry runs send.
    adapter.received.clear();
    // The servo's memory after the setup write; every dry run must leave it exactly so.
    const ParamBlockBytes held = adapter.servo->memory;

    // A difference exits with kDiffers and one line per changed field as old -> new, while a file
    // equal to the servo exits kOk with the adapter line alone; restore 1 compares against the
    // travel of 120 from before the setup write, and program prints one [number/count] line per
    // servo and a summary, here 1, 0, 0.
    const struct {
        QStringList arguments;
        int exitCode;
        QString out;
    } cases[] = {
        {{QStringLiteral("write"), travelFile(dir, 180), QStringLiteral("--dry-run")}, exitcode::kDiffers,
         QStringLiteral("adapter: sim:1\ntravel: 150 -> 180\n")},
        {{QStringLiteral("write"), travelFile(dir, 150), QStringLiteral("--dry-run")}, exitcode::kOk,
         QStringLiteral("adapter: sim:1\n")},
        {{QStringLiteral("restore"), QStringLiteral("1"), QStringLiteral("--dry-run")}, exitcode::kDiffers,
         QStringLiteral("adapter: sim:1\ntravel: 150 -> 120\n")},
        {{QStringLiteral("set"), QStringLiteral("travel=180"), QStringLiteral("--dry-run")}, exitcode::kDiffers,
         QStringLiteral("adapter: sim:1\ntravel: 150 -> 180\n")},
        {{QStringLiteral("program"), travelFile(dir, 180), QStringLiteral("--dry-run"), QStringLiteral("--count"),
          QStringLiteral("1")},
         exitcode::kDiffers,
         QStringLiteral("[1/1] sim:1  SP 850  2021-05-17  V010E05  would change\n[1/1]     travel: 150 -> 180\n"
                        "would change 1, unchanged 0, failed 0\n")},
    };
    // Both checks follow each case, so a case that changed the servo fails at that case and not at
    // a later one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun run = RunCli(bench.sim, c.arguments, {}, {}, &history);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
        EXPECT_FALSE(changeSent(adapter));
        EXPECT_EQ(adapter.servo->memory, held);
    }

    // A previewed servo is logged as a programmed one is, with what would change.
    const QString log = dir.filePath(QStringLiteral("batch.log"));
    // The same dry run with --log; the log gets one JSON object, for servo 1 of 1.
    ASSERT_EQ(RunCli(bench.sim, {QStringLiteral("program"), travelFile(dir, 180), QStringLiteral("--dry-run"),
                                 QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--log"), log})
                  .exitCode,
              exitcode::kDiffers);
    const QJsonObject logged = QJsonDocument::fromJson(fileBytes(log)).object();
    EXPECT_EQ(logged[QStringLiteral("number")].toInt(), 1);
    EXPECT_EQ(logged[QStringLiteral("count")].toInt(), 1);
    // result is ok though the servo would change: a preview that worked is logged as a success,
    // with equal false and the one difference.
    EXPECT_EQ(logged[QStringLiteral("result")].toString(), QStringLiteral("ok"));
    EXPECT_FALSE(logged[QStringLiteral("equal")].toBool());
    EXPECT_EQ(logged[QStringLiteral("differences")].toArray().size(), 1);
    EXPECT_FALSE(changeSent(adapter));

    // Factory values are known only to the servo: every setting in force may change.
    const CliRun factory = RunCli(bench.sim, {QStringLiteral("default"), QStringLiteral("--dry-run"), QStringLiteral("--json")});
    // Each difference gives the current value as a and null as b; travel comes first, at 150 from
    // the setup write.
    EXPECT_EQ(factory.exitCode, exitcode::kDiffers);
    const QJsonObject o = QJsonDocument::fromJson(factory.out.toUtf8()).object();
    EXPECT_FALSE(o[QStringLiteral("equal")].toBool());
    const QJsonArray differences = o[QStringLiteral("differences")].toArray();
    ASSERT_FALSE(differences.isEmpty());
    EXPECT_EQ(differences[0].toObject(), (QJsonObject{{QStringLiteral("key"), QStringLiteral("travel")},
                                                      {QStringLiteral("a"), 150},
                                                      {QStringLiteral("b"), QJsonValue()}}));
    EXPECT_EQ(o[QStringLiteral("adapter")].toString(), QStringLiteral("sim:1"));
    EXPECT_FALSE(changeSent(adapter));
}

TEST(Workshop, FlashDryRunChecksThePackageAgainstTheServoAndSendsItNothing)
{
    QTemporaryDir dir;
    // The demo text with its first line replaced by a header for another model, then packed into a
    // package of its own, so that package differs from the demo one in its model.
    QByteArray otherModel = fileBytes(QStringLiteral(SERVOPROG_DEMO_TEXT));
    otherModel.replace(0, otherModel.indexOf('\n'), "@8505SP855   demo firmware V1.00");
    TXAes cipher;
    const QString package855 = dir.filePath(QStringLiteral("855.sfw"));
    packText(cipher, otherModel, package855);
    const QString demo = QStringLiteral(SERVOPROG_DEMO_PACKAGE);

    Adapters bench(1);
    // Same model as the servo: exits kOk, names the package's module and model id, and says the
    // bootloader's id is still to be compared when an update starts.
    const CliRun fits = RunCli(bench.sim, {QStringLiteral("flash"), demo, QStringLiteral("--dry-run")});
    EXPECT_EQ(fits.exitCode, exitcode::kOk) << fits.err.toStdString();
    EXPECT_TRUE(fits.out.startsWith(QStringLiteral("adapter: sim:1\npackage: %1: module SP850, model id 8501, ").arg(demo)))
        << fits.out.toStdString();
    EXPECT_TRUE(fits.out.endsWith(QLatin1String("the package is made for the servo's model SP850; the bootloader's "
                                                "model id is compared as the update begins\n")));
    const CliRun other = RunCli(bench.sim, {QStringLiteral("flash"), package855, QStringLiteral("--dry-run")});
    // Wrong model: refused as bad input with the package error, and no boot greeting, programming
    // frame or block write went out, so the check is done without the bootloader.
    EXPECT_EQ(other.exitCode, exitcode::kBadInput);
    EXPECT_EQ(other.err, QStringLiteral("servoprog-cli: Error 1031:Firmware is incorrect.\n"));
    for (const std::uint8_t command : {proto::kCmdBootGreeting, proto::kCmdBootProgram, proto::kCmdWriteBlock})
        EXPECT_TRUE(bench.list[0]->receivedWith(command).empty()) << int(command);

    // Without a servo the package is checked alone.
    SimController bare;
    // An adapter with no servo; the short timeout keeps the wait for a servo that never answers
    // brief.
    bare.plugAdapter();
    const CliRun alone = RunCli(bare, {QStringLiteral("flash"), demo, QStringLiteral("--dry-run"), QStringLiteral("--json"),
                                       QStringLiteral("--timeout"), QStringLiteral("0.3")});
    EXPECT_EQ(alone.exitCode, exitcode::kOk) << alone.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(alone.out.toUtf8()).object();
    EXPECT_EQ(o[QStringLiteral("module")].toString(), QStringLiteral("SP850"));
    // fits is null rather than false, since with no servo there is nothing to compare; the module
    // still comes from the package and the run succeeds.
    EXPECT_TRUE(o[QStringLiteral("fits")].isNull());
    EXPECT_EQ(o[QStringLiteral("adapter")].toString(), QStringLiteral("sim:1"));
}

} // namespace
