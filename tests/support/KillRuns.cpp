#include "tests/support/KillRuns.h"

#include "common/StatusLines.h"
#include "history/HistoryStore.h"
#include "sim/SimServo.h"
#include "sim/SimServoFile.h"
#include "tests/support/HistoryFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include <sys/types.h>

struct KillLane::Command {
    const char* name;
    QStringList arguments;
    HistoryCommand recorded;
    QString success; // the line printed once it succeeded
    qint64 fullMs = 0; // how long a run takes when nothing stops it
};

namespace {

const ParamBlockBytes kFactory = SimServo::family850().memory;

std::vector<HistoryEntry> entriesAfter(const QString& historyPath, qint64 id)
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

} // namespace

KillLane::KillLane(QString program, QString package, QStringList leading)
    : program_(std::move(program))
    , package_(std::move(package))
    , leading_(std::move(leading))
{
    EXPECT_TRUE(home_.isValid());
    servoFile_ = home_.filePath(QStringLiteral("servo.bin"));
    historyPath_ = home_.filePath(QStringLiteral("data/servoprog/history.sqlite"));
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    environment_.remove(QStringLiteral("SERVOPROG_HISTORY"));
}

// The servo as the file keeps it.
KillLane::ServoNow KillLane::servoNow()
{
    if (settle_)
        settle_();
    ServoNow now{kFactory, 0};
    QFile file(servoFile_);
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

// Starts the command; kills it after `killAfterMs` unless it ended first. Whether it was killed.
bool KillLane::run(const QStringList& arguments, int killAfterMs, QString& out)
{
    QProcess process;
    process.setProcessEnvironment(environment_);
    process.start(program_, leading_ + arguments);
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

qint64 KillLane::newestId()
{
    const std::vector<HistoryEntry> all = entriesAfter(historyPath_, 0);
    return all.empty() ? 0 : all.front().id;
}

// The checks after one run that began with the servo at `before`.
void KillLane::expectAgreement(const Command& command, const ServoNow& before, qint64 lastId, const QString& out,
                               Figures& figures)
{
    const ServoNow after = servoNow();
    const std::vector<HistoryEntry> added = entriesAfter(historyPath_, lastId);
    ASSERT_LE(added.size(), 1U);
    const bool changed = after.memory != before.memory || after.firmwareChanges != before.firmwareChanges;
    const bool succeeded = out.contains(command.success);
    if (changed) {
        ASSERT_EQ(added.size(), 1U) << "the servo changed without an entry";
        ++figures.changed;
    }
    if (succeeded) {
        ASSERT_EQ(added.size(), 1U) << "success printed without an entry";
        ++figures.successes;
    }
    if (added.empty())
        return;
    const HistoryEntry& e = added.front();
    EXPECT_EQ(e.command, command.recorded);
    EXPECT_NE(e.state, EntryState::Started) << "no program runs to complete it";
    if (e.state == EntryState::Interrupted)
        ++figures.interrupted;
    if (succeeded) {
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
    const ParamBlockBytes target = e.sent.value_or(kFactory);
    for (std::size_t i = 0; i < kParamBlockSize; ++i) {
        EXPECT_TRUE(after.memory[i] == before.memory[i] || after.memory[i] == target[i]) << "byte " << i;
    }
    if (e.state == EntryState::Completed && e.after) {
        EXPECT_EQ(*e.after, after.memory);
    }
}

KillLane::Figures KillLane::killRuns(int wanted, std::uint32_t seed)
{
    const QString seventySeven = TravelFile(home_, 77);
    const QString seventyEight = TravelFile(home_, 78);
    std::vector<Command> commands{
        {"write", {QStringLiteral("write"), seventySeven}, HistoryCommand::Write, QStringLiteral("verified")},
        {"restore", {QStringLiteral("restore"), QString(), QStringLiteral("--yes")}, HistoryCommand::Restore,
         QStringLiteral("verified")},
        {"write", {QStringLiteral("write"), seventyEight}, HistoryCommand::Write, QStringLiteral("verified")},
        {"default", {QStringLiteral("default"), QStringLiteral("--yes")}, HistoryCommand::Default, lines::kDefaultDone},
        {"program",
         {QStringLiteral("program"), seventySeven, QStringLiteral("--count"), QStringLiteral("1")},
         HistoryCommand::Program,
         QStringLiteral("programmed\n")},
        {"flash", {QStringLiteral("flash"), package_, QStringLiteral("--no-backup")}, HistoryCommand::Flash,
         lines::kUpdateDone},
    };
    Figures figures;
    // The first start of the program reads it from a cold disk, which would stretch the first
    // run's length and so its kill moments.
    QString ignored;
    run({QStringLiteral("history"), QStringLiteral("--limit"), QStringLiteral("1")}, 60000, ignored);
    // One whole run of each first: the first write's entry is the one the restores go back on,
    // and the runs' lengths bound the kill moments. On an emulated machine that shares its host a reply
    // can come after the program stopped waiting, and the command fails: it is run again, and the
    // servo and the history must agree after every run.
    constexpr int kWholeAttempts = 3;
    for (Command& command : commands) {
        SCOPED_TRACE(command.name);
        QString out;
        for (int attempt = 0; attempt < kWholeAttempts && !out.contains(command.success); ++attempt) {
            const ServoNow before = servoNow();
            const qint64 lastId = newestId();
            QElapsedTimer took;
            took.start();
            EXPECT_FALSE(run(command.arguments, 60000, out));
            command.fullMs = took.elapsed();
            Figures whole;
            expectAgreement(command, before, lastId, out, whole);
        }
        EXPECT_TRUE(out.contains(command.success)) << out.toStdString();
        if (&command == &commands.front())
            commands[1].arguments[1] = QString::number(newestId()); // the write that restore goes back on
    }

    std::mt19937 moments(seed);
    for (; figures.kills < wanted && figures.runs < 2 * wanted && !::testing::Test::HasFailure(); ++figures.runs) {
        const Command& command = commands[static_cast<std::size_t>(figures.runs) % commands.size()];
        SCOPED_TRACE(testing::Message() << command.name << ", run " << figures.runs << ", seed " << seed);
        const ServoNow before = servoNow();
        const qint64 lastId = newestId();
        const int killAfterMs = std::uniform_int_distribution<int>(static_cast<int>(earliestKill_ * static_cast<double>(command.fullMs)),
                                                                   static_cast<int>(command.fullMs))(moments);
        QString out;
        if (run(command.arguments, killAfterMs, out))
            ++figures.kills;
        expectAgreement(command, before, lastId, out, figures);
    }
    std::printf("kills seed %u: %d kills in %d runs; servo changed after %d, each with its entry; %d interrupted "
                "entries; %d success lines, each with a completed entry; whole runs took",
                seed, figures.kills, figures.runs, figures.changed, figures.interrupted, figures.successes);
    for (const Command& command : commands)
        std::printf(" %s %lld ms", command.name, static_cast<long long>(command.fullMs));
    std::printf("\n");
    std::fflush(stdout);
    return figures;
}
