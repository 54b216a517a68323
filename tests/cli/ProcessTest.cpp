#include "cli/ExitCode.h"
#include "common/AppInfo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

// The program as a process: what a script or a person at a terminal gets.
namespace {

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

constexpr int kFinishMs = 60000;

Finished runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                    int finishMs = kFinishMs)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(finishMs));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

const QString kTimeout = QStringLiteral("--timeout");

Finished runCli(const QStringList& arguments)
{
    return runProgram(QStringLiteral(SERVOPROG_CLI), arguments);
}

// Runs the command on a real pseudo-terminal (through script(1)), typing `input` at it.
Finished onTerminal(const QStringList& arguments, const QByteArray& input = {})
{
    QStringList quoted{QStringLiteral(SERVOPROG_CLI)};
    for (const QString& a : arguments)
        quoted << QLatin1Char('\'') + a + QLatin1Char('\'');
    return runProgram(QStringLiteral("script"),
                      {QStringLiteral("-qec"), quoted.join(QLatin1Char(' ')), QStringLiteral("/dev/null")}, input);
}

TEST(Process, HelpAndExitStatusDocumented)
{
    const Finished help = runCli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"Exit status:", "6  verification failed", "130  stopped by SIGINT, SIGTERM or SIGHUP",
                             "program SETTINGS [--count N]", "--json"})
        EXPECT_TRUE(help.out.contains(QLatin1String(text))) << text;
    const Finished sub = runCli({QStringLiteral("flash"), QStringLiteral("--help")});
    EXPECT_TRUE(sub.out.contains(QLatin1String("--no-backup")));
    EXPECT_FALSE(sub.out.contains(QLatin1String("--count")));
    const Finished version = runCli({QStringLiteral("--version")});
    EXPECT_EQ(version.out, QStringLiteral("servoprog-cli %1\n").arg(QLatin1String(appinfo::kVersion)));
    const Finished usage = runCli({QStringLiteral("write")});
    EXPECT_EQ(usage.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(usage.out.isEmpty());
}

TEST(Process, ReadsTheSimulatedServoAsJson)
{
    const Finished read = runCli({QStringLiteral("read"), QStringLiteral("--simulate"), QStringLiteral("--json")});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(read.out.toUtf8()).object();
    EXPECT_EQ(o[QStringLiteral("format")].toString(), QStringLiteral("servoprog-settings"));
    EXPECT_EQ(o[QStringLiteral("settings")][QStringLiteral("travel")].toInt(), 120);
}

TEST(Process, BatchOfNineOnThreeSimulatedAdapters)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.json"));
    ASSERT_EQ(runCli({QStringLiteral("--simulate"), QStringLiteral("read"), QStringLiteral("-o"), settings}).exitCode, 0);
    const Finished batch = runCli({QStringLiteral("--simulate"), QStringLiteral("--adapters"), QStringLiteral("3"),
                                   QStringLiteral("program"), settings, QStringLiteral("--count"), QStringLiteral("9")});
    EXPECT_EQ(batch.exitCode, 0) << batch.err.toStdString();
    const QStringList lines = batch.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.filter(QStringLiteral("  programmed")).size(), 9);
    EXPECT_EQ(lines.last(), QStringLiteral("programmed 9, failed 0"));
}

// This machine's real HID controller, with no adapter plugged in.
TEST(Process, NoRealAdapter)
{
    const Finished info = runCli({QStringLiteral("info"), QStringLiteral("--timeout"), QStringLiteral("0.3")});
    EXPECT_EQ(info.exitCode, exitcode::kNoAdapter);
    EXPECT_TRUE(info.err.startsWith(QLatin1String("servoprog-cli: no adapter found"))) << info.err.toStdString();
}

TEST(Process, ProgressBarOnATerminalAndPlainLinesOtherwise)
{
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        GTEST_SKIP() << "script(1) is not installed";
    QTemporaryDir dir;
    const QStringList flash{QStringLiteral("--simulate"), QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE),
                            QStringLiteral("--backup"), dir.filePath(QStringLiteral("b.svo"))};
    const Finished terminal = onTerminal(flash);
    EXPECT_EQ(terminal.exitCode, 0) << terminal.out.toStdString();
    // One bar redrawn in place, from the first line to the last.
    EXPECT_TRUE(terminal.out.contains(QStringLiteral("\r[%1]   0%").arg(QString(40, QLatin1Char('.')))))
        << terminal.out.toStdString();
    EXPECT_TRUE(terminal.out.contains(QStringLiteral("\r[%1..]  95%\r\nSuccess Update!").arg(QString(38, QLatin1Char('#')))))
        << terminal.out.toStdString();
    EXPECT_FALSE(terminal.out.contains(QLatin1String("\n50%")));

    const Finished piped = runCli(flash);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_TRUE(piped.out.contains(QLatin1String("\n50%\n")));
    EXPECT_FALSE(piped.out.contains(QLatin1Char('\r')));
}

TEST(Process, DefaultConfirmedOnATerminal)
{
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        GTEST_SKIP() << "script(1) is not installed";
    const Finished yes = onTerminal({QStringLiteral("--simulate"), QStringLiteral("default")}, "y\n");
    EXPECT_EQ(yes.exitCode, 0) << yes.out.toStdString();
    EXPECT_TRUE(yes.out.contains(QLatin1String("Restore the factory settings of servo SP 850? [y/N]")));
    EXPECT_TRUE(yes.out.contains(QLatin1String("Success to default!")));
    const Finished no = onTerminal({QStringLiteral("--simulate"), QStringLiteral("default")}, "n\n");
    EXPECT_EQ(no.exitCode, exitcode::kBadInput);
    const Finished piped = runProgram(QStringLiteral(SERVOPROG_CLI), {QStringLiteral("--simulate"), QStringLiteral("default")}, "y\n");
    EXPECT_EQ(piped.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(piped.err.contains(QLatin1String("confirm on a terminal or pass --yes")));
}

// Read arguments that are not regular files are refused at once: a FIFO would block the read
// until someone writes to it, a device would never end it.
TEST(Process, InputsThatAreNotRegularFilesAreRefusedAtOnce)
{
    QTemporaryDir dir;
    const auto at = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo.svo")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo.json")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), at("random.svo")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.json")));
    const QStringList cases[] = {
        {QStringLiteral("write"), at("fifo.svo")},
        {QStringLiteral("write"), at("random.svo")},
        {QStringLiteral("diff"), at("fifo.json"), QStringLiteral("servo")},
        {QStringLiteral("diff"), QStringLiteral("servo"), at("folder.json")},
        {QStringLiteral("program"), at("fifo.json")},
    };
    for (const QStringList& args : cases) {
        const Finished run = runProgram(QStringLiteral(SERVOPROG_CLI), QStringList{QStringLiteral("--simulate")} + args,
                                        {}, 10000);
        EXPECT_EQ(run.exitCode, exitcode::kBadInput) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.endsWith(QLatin1String(", not a regular file\n"))) << run.err.toStdString();
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1);
    }
}

// The package is read by the firmware folder's loader, which refuses what is not a regular file.
TEST(Process, FlashRefusesAFifoPackageAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.sfw"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Finished run = runProgram(QStringLiteral(SERVOPROG_CLI),
                                    {QStringLiteral("--simulate"), QStringLiteral("flash"), fifo}, {}, 10000);
    EXPECT_EQ(run.exitCode, exitcode::kBadInput) << run.err.toStdString();
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1);
}

// servoprog-cli running on its own, its output read as it comes, and signals sent to it.
class Running {
public:
    explicit Running(const QStringList& arguments, int bootReplyMs = 0)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SERVOPROG_SIM_BOOT_REPLY_MS"), QString::number(bootReplyMs));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(SERVOPROG_CLI), QStringList{QStringLiteral("--simulate")} + arguments);
        EXPECT_TRUE(process_.waitForStarted());
        process_.closeWriteChannel();
    }

    // Waits until stdout shows `text`; false when the program ended first.
    bool shows(const char* text)
    {
        const QDeadlineTimer deadline(kFinishMs);
        while (!out_.contains(text) && !deadline.hasExpired()) {
            if (!process_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                break;
            out_ += process_.readAllStandardOutput();
        }
        return out_.contains(text);
    }

    // Waits until the program has its handler for `signal` in place (SigCgt of /proc/PID/status).
    bool catches(int signal)
    {
        const QDeadlineTimer deadline(kFinishMs);
        while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
            QFile status(QStringLiteral("/proc/%1/status").arg(process_.processId()));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : status.readAll().split('\n')) {
                    bool ok = false;
                    const qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
                    if (line.startsWith("SigCgt:") && ok && (caught >> (signal - 1) & 1) != 0)
                        return true;
                }
            }
            process_.waitForFinished(5);
        }
        return false;
    }

    void send(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }

    Finished finish()
    {
        EXPECT_TRUE(process_.waitForFinished(kFinishMs));
        out_ += process_.readAllStandardOutput();
        return {process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1, QString::fromUtf8(out_),
                QString::fromUtf8(process_.readAllStandardError())};
    }

private:
    QProcess process_;
    QByteArray out_;
};

// Each of the three signals, while flash waits for an adapter that never comes: it stops at once
// and nothing reaches a bootloader.
TEST(Process, FlashStopsAtOnceBeforeTheBootloaderIsEntered)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        Running flash({QStringLiteral("--adapter"), QStringLiteral("sim:2"), kTimeout, QStringLiteral("60"),
                       QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE)});
        ASSERT_TRUE(flash.catches(signal));
        QElapsedTimer elapsed;
        elapsed.start();
        flash.send(signal);
        const Finished run = flash.finish();
        EXPECT_EQ(run.exitCode, exitcode::kInterrupted) << signal;
        EXPECT_LT(elapsed.elapsed(), 10000);
        EXPECT_EQ(run.err, QStringLiteral("servoprog-cli: interrupted before the firmware update began: nothing was "
                                          "sent to the bootloader\n"));
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

// One signal once the transfer runs: it runs to its end, and stderr says why the program goes on.
TEST(Process, FlashFinishesTheTransferItBegan)
{
    QTemporaryDir dir;
    Running flash({QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE), QStringLiteral("--backup"),
                   dir.filePath(QStringLiteral("b.svo"))},
                  100);
    ASSERT_TRUE(flash.shows("\n0%\n"));
    flash.send(SIGINT);
    const Finished run = flash.finish();
    EXPECT_EQ(run.exitCode, exitcode::kOk) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(QLatin1String("\n95%\nSuccess Update!\n"))) << run.out.toStdString();
    EXPECT_EQ(run.err, QStringLiteral("finishing the firmware update: stopping now would leave the servo without "
                                      "firmware\n"));
}

TEST(Process, FlashAbandonsTheTransferOnTheThirdSignal)
{
    Running flash({QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE), QStringLiteral("--no-backup")},
                  100);
    ASSERT_TRUE(flash.shows("\n0%\n"));
    // Three different signals: a signal sent again before the first was taken would merge with it.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        flash.send(signal);
    const Finished run = flash.finish();
    EXPECT_EQ(run.exitCode, exitcode::kInterrupted);
    EXPECT_TRUE(run.out.endsWith(QLatin1String("Error Update,please check connect.\n"))) << run.out.toStdString();
    EXPECT_EQ(run.err, QStringLiteral("finishing the firmware update: stopping now would leave the servo without "
                                      "firmware\nservoprog-cli: the firmware update was stopped: the servo has no "
                                      "working firmware; flash it again\n"));
}

// Ctrl-C in a batch: the servos in hand are finished, and every servo written is in the output.
TEST(Process, BatchInterruptedReportsEveryServoWritten)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.json"));
    ASSERT_EQ(runCli({QStringLiteral("--simulate"), QStringLiteral("read"), QStringLiteral("-o"), settings}).exitCode, 0);
    Running batch({QStringLiteral("--adapters"), QStringLiteral("3"), QStringLiteral("--json"),
                   QStringLiteral("program"), settings, QStringLiteral("--count"), QStringLiteral("1000")});
    ASSERT_TRUE(batch.shows("\"result\":\"programmed\""));
    batch.send(SIGINT);
    const Finished run = batch.finish();
    EXPECT_EQ(run.exitCode, exitcode::kInterrupted) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    for (const QString& line : lines.first(lines.size() - 1))
        EXPECT_EQ(QJsonDocument::fromJson(line.toUtf8())[QStringLiteral("result")].toString(), QStringLiteral("programmed"));
    const QJsonObject summary = QJsonDocument::fromJson(lines.last().toUtf8())[QStringLiteral("summary")].toObject();
    EXPECT_EQ(summary[QStringLiteral("programmed")].toInt(), lines.size() - 1);
    EXPECT_EQ(summary[QStringLiteral("failed")].toInt(), 0);
}

} // namespace
