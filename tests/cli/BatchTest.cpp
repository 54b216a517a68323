/*
 * Runs the program subcommand through RunCli against simulated adapters and checks batches: how
 * many servos get programmed, what each report line and the final summary say, and how a failed
 * verification, a foreign model, an uneditable family, a missing adapter and a signal are handled.
 * Bench plugs in adapters that hold family-850 servos. Through the servoDone callback it records
 * each finished servo before its SimOperator swaps in the next one. settingsFile builds the input
 * by changing only the travel in a family-850 block. The tests count the write-block reports on
 * each simulated device to see what reached the hardware.
 */
#include "cli/ExitCode.h"
#include "link/Protocol.h"
#include "params/SettingsFile.h"
#include "sim/SimOperator.h"
#include "tests/cli/CliRun.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

using namespace settings;

// Simulated adapters, each with a servo, and the operator who swaps servos as they are done.
struct Bench {
    // Each adapter gets its own family-850 servo; with zero adapters the simulation has none,
    // which the NoAdapter test relies on.
    explicit Bench(int adapters)
    {
        for (int i = 0; i < adapters; ++i)
            sim.plugAdapter()->servo = SimServo::family850();
    }
    // Each servo is looked at when it is reported done, before the operator takes it out.
    CliRun program(const QStringList& arguments)
    {
        // The subcommand name is put in front so that tests pass only its own arguments; the
        // default Terminal is not a terminal and has nothing typed.
        return RunCli(sim, QStringList{QStringLiteral("program")} + arguments, {}, [this](const QString& path) {
            // The device path is matched against every adapter, and the servo on that adapter is
            // copied into done before the operator is told, so the copy is the servo as programmed
            // and not its replacement; the tests' has_value checks would catch an adapter that
            // held no servo then.
            for (const auto& d : sim.devices()) {
                if (d->devicePath() == path)
                    done.push_back(d->servoNow());
            }
            op.servoDone(path);
        });
    }
    SimController sim;
    // Declared after sim, so it is built with a controller that already exists; members are
    // initialized in declaration order.
    SimOperator op{sim};
    // One entry per servo reported done, in the order the reports came.
    std::vector<std::optional<SimServo>> done;
};

// Takes the default family-850 block, changes only travel through the FullSettings view, and saves
// the block as JSON, so every other byte stays as the default servo holds it; each call writes the
// same settings.json in dir and replaces any earlier one.
QString settingsFile(const QTemporaryDir& dir, int travel)
{
    ParamBlockBytes block = SimServo::family850().memory;
    FullSettings values = ShowFull(block);
    values.travel = travel;
    StoreFull(values, block);
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    SaveSettingsFile(path, Family::Full850, block, {});
    return path;
}

TEST(Batch, NineServosOnThreeAdapters)
{
    QTemporaryDir dir;
    Bench bench(3);
    const CliRun run = bench.program({settingsFile(dir, 207), QStringLiteral("--count"), QStringLiteral("9"),
                                      QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, exitcode::kOk) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Ten lines: nine objects, one per servo, followed by the summary object.
    ASSERT_EQ(lines.size(), 10) << run.out.toStdString();
    // Counts results per adapter path, to show that the work was spread over the adapters.
    std::map<QString, int> perAdapter;
    for (int i = 0; i < 9; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        EXPECT_EQ(o[QStringLiteral("result")].toString(), QStringLiteral("ok")) << lines[i].toStdString();
        EXPECT_EQ(o[QStringLiteral("servo")].toObject(),
                  QJsonObject({{QStringLiteral("family"), 850},
                               {QStringLiteral("name"), QStringLiteral("SP 850")},
                               {QStringLiteral("production_date"), QStringLiteral("2021-05-17")},
                               {QStringLiteral("firmware_version"), QStringLiteral("V010E05")}}));
        EXPECT_TRUE(o[QStringLiteral("error")].isNull());
        ++perAdapter[o[QStringLiteral("adapter")].toString()];
    }
    // The summary's keys appear in alphabetical order, the order in which QJsonDocument writes
    // object keys.
    EXPECT_EQ(lines.last(), QStringLiteral("{\"summary\":{\"failed\":0,\"not_recorded\":0,\"programmed\":9,\"rounded\":[]}}"));
    // Every adapter took part; each servo's block went out once (two chunks) and was read back.
    EXPECT_EQ(perAdapter.size(), 3U);
    std::size_t writes = 0;
    for (const auto& d : bench.sim.devices())
        writes += d->receivedWith(proto::kCmdWriteBlock).size();
    // Nine servos times two write-block chunks each gives 18.
    EXPECT_EQ(writes, 18U);
    ASSERT_EQ(bench.done.size(), 9U);
    // Every recorded servo had to be present when reported and to hold the new travel at that
    // moment.
    for (const std::optional<SimServo>& servo : bench.done) {
        ASSERT_TRUE(servo.has_value());
        EXPECT_EQ(servo->memory[blk::kTravel], 207);
    }
}

TEST(Batch, AFailedServoIsReportedAndTheBatchGoesOn)
{
    QTemporaryDir dir;
    Bench bench(1);
    // Only the first servo ignores writes; the operator's replacement does not, so the second
    // servo is programmed on the same adapter.
    bench.sim.devices().front()->servo->ignoresBlockWrites = true;
    const CliRun run = bench.program({settingsFile(dir, 99), QStringLiteral("--count"), QStringLiteral("2")});
    // One failure sets the exit status of the whole run, even though the other servo succeeded.
    EXPECT_EQ(run.exitCode, exitcode::kUnverified);
    // Each line starts with [n/total]; the failure is followed by the travel sent and the travel
    // read back (99 -> 120), and the last line counts both outcomes.
    EXPECT_EQ(run.out, QStringLiteral("[1/2] sim:1  SP 850  2021-05-17  V010E05  failed: verification failed: the servo "
                                      "does not hold what was written\n"
                                      "[1/2]     travel: 99 -> 120\n"
                                      "[2/2] sim:1  SP 850  2021-05-17  V010E05  programmed\n"
                                      "programmed 1, failed 1\n"));
}

// --stop-on-failure begins no further servo after the first that failed, which rings the bell and
// is logged; a log that cannot be opened is refused before any servo is touched.
TEST(Batch, StopOnFailureRingsAndLogs)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("batch.log"));
    Bench bench(1);
    SimAdapter* adapter = bench.sim.devices().front().get();
    adapter->servo->ignoresBlockWrites = true;
    const CliRun run = bench.program({settingsFile(dir, 99), QStringLiteral("--count"), QStringLiteral("5"),
                                      QStringLiteral("--stop-on-failure"), QStringLiteral("--bell"),
                                      QStringLiteral("--log"), log});
    // Only the first servo's two chunks reached the adapter: none of the four remaining servos was
    // begun.
    EXPECT_EQ(run.exitCode, exitcode::kUnverified);
    EXPECT_TRUE(run.out.endsWith(QLatin1String("programmed 0, failed 1\n"))) << run.out.toStdString();
    // --bell writes the BEL character to stderr and nothing else appears there.
    EXPECT_EQ(run.err, QStringLiteral("\a"));
    EXPECT_EQ(adapter->receivedWith(proto::kCmdWriteBlock).size(), 2U);
    QFile logged(log);
    ASSERT_TRUE(logged.open(QIODevice::ReadOnly));
    // The log ends in a newline, so splitting it yields the one failure record and an empty tail:
    // two pieces.
    const QList<QByteArray> lines = logged.readAll().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject o = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(o[QStringLiteral("result")].toString(), QStringLiteral("failed"));
    EXPECT_EQ(o[QStringLiteral("error")][QStringLiteral("exit_status")].toInt(), exitcode::kUnverified);

    // A fresh bench shows that the log path is checked first: a file in a folder that does not
    // exist is bad input, and the adapter received nothing at all.
    Bench untouched(1);
    const CliRun refused = untouched.program({settingsFile(dir, 99), QStringLiteral("--log"),
                                              dir.filePath(QStringLiteral("no/such/folder/batch.log"))});
    EXPECT_EQ(refused.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(refused.err.contains(QLatin1String("Cannot create file"))) << refused.err.toStdString();
    EXPECT_TRUE(untouched.sim.devices().front()->received.empty());
}

// An 850's configuration file on an 850 and an 855: the 855 is refused, and programmed with --force.
TEST(Batch, SettingsOfAnotherModelOnlyWithForce)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("850.svo"));
    // The file is saved from the family-850 default block; the second adapter then gets a
    // family-855 servo, and the loop runs the same batch without and with --force.
    SaveSettingsFile(settings, Family::Full850, SimServo::family850().memory, {});
    for (const bool force : {false, true}) {
        Bench bench(2);
        bench.sim.devices().back()->servo = SimServo::family855();
        const QStringList extra = force ? QStringList{QStringLiteral("--force")} : QStringList{};
        const CliRun run = bench.program(QStringList{settings, QStringLiteral("--count"), QStringLiteral("2")} + extra);
        EXPECT_EQ(run.exitCode, force ? exitcode::kOk : exitcode::kBadInput) << run.out.toStdString();
        EXPECT_EQ(run.out.contains(QStringLiteral("sim:2  SP 855  2022-03-09  V020E01  failed: %1 was saved from an SP 850; "
                                                  "the servo attached is an SP 855: nothing was written (--force writes "
                                                  "it anyway)\n")
                                       .arg(settings)),
                  !force)
            << run.out.toStdString();
        EXPECT_TRUE(run.out.endsWith(force ? QLatin1String("programmed 2, failed 0\n")
                                           : QLatin1String("programmed 1, failed 1\n")));
        // The 855 receives its two chunks only when forced.
        EXPECT_EQ(bench.sim.devices().back()->receivedWith(proto::kCmdWriteBlock).size(), force ? 2U : 0U);
    }
}

// A family-760 servo is reported at once by its name, nothing is written to it, and the next servo is programmed.
TEST(Batch, AServoWithoutAPageIsReportedAndTheBatchGoesOn)
{
    QTemporaryDir dir;
    Bench bench(1);
    SimAdapter* adapter = bench.sim.devices().front().get();
    // The first servo is family 760; the operator's replacement is family 850, which is programmed
    // with travel 99.
    adapter->servo = SimServo::family760();
    const CliRun run = bench.program({settingsFile(dir, 99), QStringLiteral("--count"), QStringLiteral("2")});
    EXPECT_EQ(run.exitCode, exitcode::kBadInput);
    EXPECT_EQ(run.out, QStringLiteral("[1/2] sim:1  SP 760  2021-05-17  V010E00  failed: the servo is SP 760 of family 760 with "
                                      "firmware V010E00, whose settings cannot be edited here: nothing was written\n"
                                      "[2/2] sim:1  SP 850  2021-05-17  V010E05  programmed\n"
                                      "programmed 1, failed 1\n"));
    // Both counted chunks belong to the replacement servo, because the 760 received none.
    EXPECT_EQ(adapter->receivedWith(proto::kCmdWriteBlock).size(), 2U);
    EXPECT_EQ(adapter->servoNow()->memory[blk::kTravel], 99);
}

TEST(Batch, NoAdapter)
{
    QTemporaryDir dir;
    Bench bench(0);
    // With no adapter plugged in, the run gives up after the 0.2 s timeout and exits with the
    // no-adapter status.
    const CliRun run = bench.program({settingsFile(dir, 99), QStringLiteral("--timeout"), QStringLiteral("0.2")});
    EXPECT_EQ(run.exitCode, exitcode::kNoAdapter);
    EXPECT_EQ(run.err, QStringLiteral("servoprog-cli: no adapter found within 0.2 s\n"));
}

// A signal while servos are being written: each of them is finished and reported, and counted.
TEST(Batch, ASignalLetsTheServosInHandFinishAndReportsEveryOne)
{
    QTemporaryDir dir;
    Bench bench(3);
    // Atomic because onReport runs on the adapter's worker thread; exchange(true) returns the old
    // value, so only the first write-block report seen there raises SIGINT.
    std::atomic<bool> signalled = false;
    // Sent while the second adapter's servo is half written, from that adapter's worker thread.
    bench.sim.devices()[1]->onReport = [&signalled](const Report& report) {
        // report[1] is the command byte of the report, compared with the write-block command.
        if (report[1] == proto::kCmdWriteBlock && !signalled.exchange(true))
            ::kill(::getpid(), SIGINT);
    };
    // The count of 1000 is far beyond what can finish before the signal, so the run ends through
    // the interruption and not through the count.
    const CliRun run = bench.program({settingsFile(dir, 207), QStringLiteral("--count"), QStringLiteral("1000")});
    EXPECT_EQ(run.exitCode, exitcode::kInterrupted) << run.err.toStdString();
    // Each servo's block goes out in two chunks.
    qsizetype written = 0;
    for (const auto& adapter : bench.sim.devices())
        written += static_cast<qsizetype>(adapter->receivedWith(proto::kCmdWriteBlock).size() / 2);
    EXPECT_GE(written, 1);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The servo on sim:2, half written when the signal came, is still reported exactly once.
    EXPECT_EQ(lines.filter(QStringLiteral("sim:2  ")).size(), 1);
    // Every servo whose block went out is reported as programmed, and the summary shows no
    // failures.
    EXPECT_EQ(lines.filter(QStringLiteral("  programmed")).size(), written) << run.out.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("programmed %1, failed 0").arg(written));
}

} // namespace
