#include "cli/ExitCode.h"
#include "common/AppInfo.h"
#include "tests/cli/ProcessRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

// The program as a process: what a script or a person at a terminal gets.
namespace {

const QString kTimeout = QStringLiteral("--timeout");

Finished runCli(const QStringList& arguments)
{
    return RunCliProcess(arguments);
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

// A batch at a bench: on a terminal each result line is counted, each adapter that wants a servo
// is named, and the log gets one JSON line per servo after what it held.
TEST(Process, ABatchOnATerminalCountsItsServosAndLogsEach)
{
    QTemporaryDir dir;
    const QString data = QStringLiteral("XDG_DATA_HOME=") + dir.filePath(QStringLiteral("data"));
    const QString settings = dir.filePath(QStringLiteral("settings.json"));
    ASSERT_EQ(RunCliProcess({QStringLiteral("--simulate"), QStringLiteral("read"), QStringLiteral("-o"), settings}, {data})
                  .exitCode,
              0);
    const QString log = dir.filePath(QStringLiteral("batch.log"));
    QFile earlier(log);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("{\"earlier\":true}\n");
    earlier.close();

    TerminalRun batch({QStringLiteral("--simulate"), QStringLiteral("--adapters"), QStringLiteral("2"),
                       QStringLiteral("program"), settings, QStringLiteral("--count"), QStringLiteral("4"),
                       QStringLiteral("--log"), log},
                      80, {data});
    ASSERT_EQ(batch.finish(), exitcode::kOk) << batch.screen().toStdString();
    const QString screen = QString::fromUtf8(batch.screen());
    // The operator is asked for each servo the batch still wants, by the adapter that wants it.
    for (const char* adapter : {"sim:1", "sim:2"})
        EXPECT_TRUE(screen.contains(QStringLiteral("[0/4] next servo into %1\r\n").arg(QLatin1String(adapter))))
            << screen.toStdString();
    EXPECT_TRUE(screen.contains(QRegularExpression(QStringLiteral("\\[[12]/4\\] next servo into sim:[12]\r\n"))))
        << screen.toStdString();
    const QRegularExpression result(QStringLiteral("^\\[([1-4])/4\\] sim:[12]  SP 850  2021-05-17  V010E05  programmed\r$"),
                                    QRegularExpression::MultilineOption);
    std::set<QString> counted;
    for (const QRegularExpressionMatch& m : result.globalMatch(screen))
        counted.insert(m.captured(1));
    EXPECT_EQ(counted, (std::set<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}))
        << screen.toStdString();
    EXPECT_TRUE(screen.endsWith(QLatin1String("programmed 4, failed 0\r\n"))) << screen.toStdString();

    QFile logged(log);
    ASSERT_TRUE(logged.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = logged.readAll().split('\n');
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString(); // the earlier line, four servos, the end
    EXPECT_EQ(lines[0], "{\"earlier\":true}");
    for (int n = 1; n <= 4; ++n) {
        const QJsonObject o = QJsonDocument::fromJson(lines[n]).object();
        EXPECT_EQ(o[QStringLiteral("number")].toInt(), n);
        EXPECT_EQ(o[QStringLiteral("count")].toInt(), 4);
        EXPECT_EQ(o[QStringLiteral("result")].toString(), QStringLiteral("ok"));
        EXPECT_TRUE(o[QStringLiteral("error")].isNull());
        EXPECT_TRUE(o[QStringLiteral("time")].toString().endsWith(QLatin1Char('Z'))) << lines[n].toStdString();
    }
}

// This machine's real HID controller, with no adapter plugged in.
TEST(Process, NoRealAdapter)
{
    const Finished info = runCli({QStringLiteral("info"), QStringLiteral("--timeout"), QStringLiteral("0.3")});
    EXPECT_EQ(info.exitCode, exitcode::kNoAdapter);
    EXPECT_TRUE(info.err.startsWith(QLatin1String("servoprog-cli: no adapter found"))) << info.err.toStdString();
}

// The redraws of the bar in `screen`: what each shows between its carriage return and the
// erasure of what a wider bar left.
QStringList barRedraws(QByteArrayView screen)
{
    static const QRegularExpression redraw(QStringLiteral("\r([^\r\n]*)\x1b\\[K"));
    QStringList shown;
    for (const QRegularExpressionMatch& m : redraw.globalMatch(QString::fromUtf8(screen)))
        shown << m.captured(1);
    return shown;
}

// Whether one of the redraws in `screen` matches `pattern`.
bool redrawn(QByteArrayView screen, const QString& pattern)
{
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
    const QStringList shown = barRedraws(screen);
    return std::any_of(shown.begin(), shown.end(), [&whole](const QString& s) { return whole.match(s).hasMatch(); });
}

// The bar on a terminal 40 columns wide, then widened and narrowed while it runs: every redraw
// fits the width the terminal has then, and a completed transfer ends at 100 %.
TEST(Process, ProgressBarFitsTheTerminalAndFollowsItsWidth)
{
    QTemporaryDir dir;
    TerminalRun flash({QStringLiteral("--simulate"), QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE),
                       QStringLiteral("--backup"), dir.filePath(QStringLiteral("b.svo"))},
                      40, {QStringLiteral("SERVOPROG_SIM_BOOT_REPLY_MS=150")});
    ASSERT_TRUE(flash.shows(QByteArray("\r[") + QByteArray(32, '.') + "]   0%\x1b[K")) << flash.screen().toStdString();
    // 39 characters: the last column stays free, so the line never wraps.
    for (const QString& shown : barRedraws(flash.screen()))
        EXPECT_LE(shown.size(), 39) << shown.toStdString();

    // Each width is asked for at the next redraw.
    const auto widened = [&flash](int columns, const QString& pattern) {
        const qsizetype from = flash.screen().size();
        flash.resize(columns);
        return flash.shows([&pattern](QByteArrayView got) { return redrawn(got, pattern); }, from);
    };
    EXPECT_TRUE(widened(100, QStringLiteral("\\[[#.]{40}\\] +\\d{1,3}%")));
    EXPECT_TRUE(widened(20, QStringLiteral("\\[[#.]{12}\\] +\\d{1,3}%")));
    // Too narrow for a bar: the percentage alone.
    EXPECT_TRUE(widened(12, QStringLiteral(" *\\d{1,3}%")));
    ASSERT_EQ(flash.finish(), exitcode::kOk) << flash.screen().toStdString();
    EXPECT_TRUE(flash.screen().endsWith("\r100%\x1b[K\r\nSuccess Update!\r\n")) << flash.screen().toStdString();
}

// Piped, the percentages are lines of their own, and a completed transfer reaches 100 %.
TEST(Process, ProgressLinesWhenPiped)
{
    QTemporaryDir dir;
    const Finished piped = runCli({QStringLiteral("--simulate"), QStringLiteral("flash"),
                                   QStringLiteral(SERVOPROG_DEMO_PACKAGE), QStringLiteral("--backup"),
                                   dir.filePath(QStringLiteral("b.svo"))});
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_TRUE(piped.out.contains(QLatin1String("\n50%\n")));
    EXPECT_TRUE(piped.out.endsWith(QLatin1String("\n95%\n100%\nSuccess Update!\n"))) << piped.out.toStdString();
    EXPECT_FALSE(piped.out.contains(QLatin1Char('\r')));
}

TEST(Process, DefaultConfirmedOnATerminal)
{
    TerminalRun yes({QStringLiteral("--simulate"), QStringLiteral("default")}, 80);
    ASSERT_TRUE(yes.shows("Restore the factory settings of servo SP 850? [y/N] "));
    yes.type("y\n");
    EXPECT_EQ(yes.finish(), 0) << yes.screen().toStdString();
    EXPECT_TRUE(yes.screen().contains("Success to default!"));

    TerminalRun no({QStringLiteral("--simulate"), QStringLiteral("default")}, 80);
    ASSERT_TRUE(no.shows("[y/N] "));
    no.type("n\n");
    EXPECT_EQ(no.finish(), exitcode::kBadInput);

    // Ctrl-D ends the input where the cursor stands after the question: the error goes on a line
    // of its own.
    TerminalRun eof({QStringLiteral("--simulate"), QStringLiteral("default")}, 80);
    ASSERT_TRUE(eof.shows("[y/N] "));
    eof.type("\x04");
    EXPECT_EQ(eof.finish(), exitcode::kBadInput);
    EXPECT_TRUE(eof.screen().endsWith("? [y/N] \r\nservoprog-cli: factory restore not done: cancelled\r\n"))
        << eof.screen().toStdString();

    const Finished piped = RunProgram(QStringLiteral(SERVOPROG_CLI), {QStringLiteral("--simulate"), QStringLiteral("default")}, "y\n");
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
        const Finished run = RunProgram(QStringLiteral(SERVOPROG_CLI), QStringList{QStringLiteral("--simulate")} + args,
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
    const Finished run = RunProgram(QStringLiteral(SERVOPROG_CLI),
                                    {QStringLiteral("--simulate"), QStringLiteral("flash"), fifo}, {}, 10000);
    EXPECT_EQ(run.exitCode, exitcode::kBadInput) << run.err.toStdString();
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1);
}

// servoprog-cli running on its own, its output read as it comes, and signals sent to it.
class Running {
public:
    explicit Running(const QStringList& arguments, int bootReplyMs = 0, bool simulate = true)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SERVOPROG_SIM_BOOT_REPLY_MS"), QString::number(bootReplyMs));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(SERVOPROG_CLI),
                       (simulate ? QStringList{QStringLiteral("--simulate")} : QStringList()) + arguments);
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

// Each of the three signals, while flash waits for an adapter that never comes (this machine has
// none): it stops at once and nothing reaches a bootloader.
TEST(Process, FlashStopsAtOnceBeforeTheBootloaderIsEntered)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        Running flash({kTimeout, QStringLiteral("60"), QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE)},
                      0, false);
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
    EXPECT_TRUE(run.out.endsWith(QLatin1String("\n95%\n100%\nSuccess Update!\n"))) << run.out.toStdString();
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
    ASSERT_TRUE(batch.shows("\"result\":\"ok\""));
    batch.send(SIGINT);
    const Finished run = batch.finish();
    EXPECT_EQ(run.exitCode, exitcode::kInterrupted) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    for (const QString& line : lines.first(lines.size() - 1))
        EXPECT_EQ(QJsonDocument::fromJson(line.toUtf8())[QStringLiteral("result")].toString(), QStringLiteral("ok"));
    const QJsonObject summary = QJsonDocument::fromJson(lines.last().toUtf8())[QStringLiteral("summary")].toObject();
    EXPECT_EQ(summary[QStringLiteral("programmed")].toInt(), lines.size() - 1);
    EXPECT_EQ(summary[QStringLiteral("failed")].toInt(), 0);
}

} // namespace
