// servoprog-cli killed (SIGKILL, a real signal to a real process) at moments drawn from a fixed
// seed while it writes, restores, resets, programs and flashes a simulated servo that is kept in
// a file between processes. After each kill the servo and the history must agree: no change
// without an entry, no success printed without a completed entry, and a completed entry says what
// the servo holds.
#include "common/StatusLines.h"
#include "history/HistoryStore.h"
#include "sim/SimServo.h"
#include "sim/SimServoFile.h"
#include "tests/support/HistoryFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <array>
#include <random>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace {

// The servo as the file keeps it.
struct ServoNow {
    ParamBlockBytes memory{};
    quint32 firmwareChanges = 0;
};

ServoNow servoIn(const QString& path, const ParamBlockBytes& untouched)
{
    ServoNow now{untouched, 0};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return now;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != SimServoFile::kSize)
        return now;
    std::copy_n(bytes.constData(), kParamBlockSize, reinterpret_cast<char*>(now.memory.data()));
    for (int i = 3; i >= 0; --i)
        now.firmwareChanges = (now.firmwareChanges << 8) | static_cast<std::uint8_t>(bytes[kParamBlockSize + i]);
    return now;
}

struct Command {
    const char* name;
    QStringList arguments;
    HistoryCommand recorded;
    QString success; // the line printed once it succeeded
    qint64 fullMs = 0; // how long a run takes when nothing stops it
};

// One servo, its history and a run of kills, in a folder of their own: two lanes run side by side.
class Lane {
public:
    Lane()
    {
        EXPECT_TRUE(home.isValid());
        servoFile = home.filePath(QStringLiteral("servo.bin"));
        historyPath = home.filePath(QStringLiteral("data/servoprog/history.sqlite"));
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("SERVOPROG_SIM_SERVO_FILE"), servoFile);
        environment.insert(QStringLiteral("SERVOPROG_SIM_REPLY_MS"), QStringLiteral("3"));
        environment.insert(QStringLiteral("SERVOPROG_SIM_BOOT_REPLY_MS"), QStringLiteral("0"));
        environment.remove(QStringLiteral("SERVOPROG_HISTORY"));
    }

    // Starts the command; kills it after `killAfterMs` unless it ended first. Whether it was killed.
    bool run(const Command& command, int killAfterMs, QString& out)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(SERVOPROG_CLI), QStringList{QStringLiteral("--simulate")} + command.arguments);
        EXPECT_TRUE(process.waitForStarted());
        process.closeWriteChannel();
        bool killed = false;
        if (!process.waitForFinished(killAfterMs)) {
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            killed = true;
            EXPECT_TRUE(process.waitForFinished(60000));
        }
        out = QString::fromUtf8(process.readAllStandardOutput());
        return killed && process.exitStatus() == QProcess::CrashExit;
    }

    std::vector<HistoryEntry> entriesAfter(qint64 id)
    {
        HistoryStore store(historyPath);
        HistoryConnection connection(store);
        std::vector<HistoryEntry> newer;
        // A run adds one entry at most; two show a second one.
        for (HistoryEntry& e : connection.list({{}, std::nullopt, std::nullopt, 2}, true).value_or(std::vector<HistoryEntry>()))
            if (e.id > id)
                newer.push_back(std::move(e));
        return newer;
    }

    // The checks after one run that began with the servo at `before`.
    void expectAgreement(const Command& command, const ServoNow& before, qint64 lastId, const QString& out)
    {
        const ServoNow after = servoIn(servoFile, factory);
        const std::vector<HistoryEntry> added = entriesAfter(lastId);
        ASSERT_LE(added.size(), 1U);
        const bool changed = after.memory != before.memory || after.firmwareChanges != before.firmwareChanges;
        if (changed) {
            ASSERT_EQ(added.size(), 1U) << "the servo changed without an entry";
        }
        if (out.contains(command.success)) {
            ASSERT_EQ(added.size(), 1U) << "success printed without an entry";
        }
        if (added.empty())
            return;
        const HistoryEntry& e = added.front();
        EXPECT_EQ(e.command, command.recorded);
        EXPECT_NE(e.state, EntryState::Started) << "no program runs to complete it";
        if (out.contains(command.success)) {
            EXPECT_TRUE(e.state == EntryState::Completed && e.ok) << "success printed before the entry was complete";
        }
        if (command.recorded == HistoryCommand::Flash) {
            EXPECT_FALSE(e.packageSha256.isEmpty());
            return;
        }
        if (!changed)
            return;
        ASSERT_TRUE(e.before.has_value());
        EXPECT_EQ(*e.before, before.memory);
        // A block goes out in several reports: each byte is the old one or the one sent.
        const ParamBlockBytes target = e.sent.value_or(factory);
        for (std::size_t i = 0; i < kParamBlockSize; ++i) {
            EXPECT_TRUE(after.memory[i] == before.memory[i] || after.memory[i] == target[i]) << "byte " << i;
        }
        if (e.state == EntryState::Completed && e.after) {
            EXPECT_EQ(*e.after, after.memory);
        }
    }

    qint64 newestId()
    {
        const std::vector<HistoryEntry> all = entriesAfter(0);
        return all.empty() ? 0 : all.front().id;
    }

    // Runs each command whole once, then kills until `wanted` runs were killed; the number killed.
    int killRuns(int wanted, std::uint32_t seed)
    {
        const QString seventySeven = TravelFile(home, 77);
        const QString seventyEight = TravelFile(home, 78);
        std::vector<Command> commands{
            {"write", {QStringLiteral("write"), seventySeven}, HistoryCommand::Write, QStringLiteral("verified")},
            {"restore", {QStringLiteral("restore"), QStringLiteral("1"), QStringLiteral("--yes")}, HistoryCommand::Restore,
             QStringLiteral("verified")},
            {"write", {QStringLiteral("write"), seventyEight}, HistoryCommand::Write, QStringLiteral("verified")},
            {"default", {QStringLiteral("default"), QStringLiteral("--yes")}, HistoryCommand::Default, lines::kDefaultDone},
            {"program",
             {QStringLiteral("program"), seventySeven, QStringLiteral("--count"), QStringLiteral("1")},
             HistoryCommand::Program,
             QStringLiteral("programmed\n")},
            {"flash", {QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE), QStringLiteral("--no-backup")},
             HistoryCommand::Flash, lines::kUpdateDone},
        };
        // One whole run of each first: entry 1 is the write that the restores go back on, and the
        // runs' lengths bound the kill moments.
        for (Command& command : commands) {
            SCOPED_TRACE(command.name);
            const ServoNow before = servoIn(servoFile, factory);
            const qint64 lastId = newestId();
            QElapsedTimer took;
            took.start();
            QString out;
            EXPECT_FALSE(run(command, 60000, out));
            command.fullMs = took.elapsed();
            EXPECT_TRUE(out.contains(command.success)) << out.toStdString();
            expectAgreement(command, before, lastId, out);
        }

        std::mt19937 moments(seed);
        int kills = 0;
        int runs = 0;
        for (; kills < wanted && runs < 2 * wanted && !::testing::Test::HasFailure(); ++runs) {
            const Command& command = commands[static_cast<std::size_t>(runs) % commands.size()];
            SCOPED_TRACE(testing::Message() << command.name << ", run " << runs);
            const ServoNow before = servoIn(servoFile, factory);
            const qint64 lastId = newestId();
            const int killAfterMs = std::uniform_int_distribution<int>(0, static_cast<int>(command.fullMs))(moments);
            QString out;
            if (run(command, killAfterMs, out))
                ++kills;
            expectAgreement(command, before, lastId, out);
        }
        std::printf("seed %u: %d kills in %d runs; whole runs took", seed, kills, runs);
        for (const Command& command : commands)
            std::printf(" %s %lld ms", command.name, static_cast<long long>(command.fullMs));
        std::printf("\n");
        return kills;
    }

private:
    QTemporaryDir home;
    QString servoFile;
    QString historyPath;
    QProcessEnvironment environment;
    const ParamBlockBytes factory = SimServo::family850().memory;
};

TEST(Kills, TheServoAndTheHistoryAgreeAfterEveryKill)
{
    constexpr int kKills = 200;
    constexpr int kLanes = 2;
    std::array<int, kLanes> kills{};
    std::vector<std::thread> lanes;
    for (int i = 0; i < kLanes; ++i)
        lanes.emplace_back([&kills, i] {
            Lane lane;
            kills[static_cast<std::size_t>(i)] = lane.killRuns(kKills / kLanes, 20261213 + static_cast<std::uint32_t>(i));
        });
    for (std::thread& lane : lanes)
        lane.join();
    EXPECT_GE(kills[0] + kills[1], kKills);
}



} // namespace
