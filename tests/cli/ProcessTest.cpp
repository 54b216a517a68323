#include "cli/ExitCode.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The program as a process: what a script or a person at a terminal gets.
namespace {

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

Finished runProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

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
    for (const char* text : {"Exit status:", "6  verification failed", "program SETTINGS [--count N]", "--json"})
        EXPECT_TRUE(help.out.contains(QLatin1String(text))) << text;
    const Finished sub = runCli({QStringLiteral("flash"), QStringLiteral("--help")});
    EXPECT_TRUE(sub.out.contains(QLatin1String("--no-backup")));
    EXPECT_FALSE(sub.out.contains(QLatin1String("--count")));
    const Finished version = runCli({QStringLiteral("--version")});
    EXPECT_EQ(version.out, QStringLiteral("servoprog-cli 0.147\n"));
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

} // namespace
