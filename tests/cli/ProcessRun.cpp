/*
 * Starts a program as a child process for tests, in one of two ways. RunProgram uses QProcess: it
 * hands the child a fixed input, closes its standard input, waits up to a deadline, then collects
 * the exit code and both output streams. TerminalRun instead forks servoprog-cli onto a
 * pseudo-terminal and keeps the master descriptor and the child's pid. While the child runs, tests
 * call shows, type and resize on it, then call finish, which drains the output and reaps the
 * child. If finish was never called, the destructor kills and reaps a child that is still running.
 */
#include "tests/cli/ProcessRun.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

Finished RunProgram(const QString& program, const QStringList& arguments, const QByteArray& input, int finishMs,
                    const QStringList& extra)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each "NAME=value" is split at its first '=', so "A=b=c" sets A to "b=c".
    for (const QString& setting : extra)
        environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    // Closing the write channel gives the child end-of-file, so a program that reads its standard
    // input to the end does not wait forever.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(finishMs));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

Finished RunCliProcess(const QStringList& arguments, const QStringList& extra)
{
    return RunProgram(QStringLiteral(SERVOPROG_CLI), arguments, {}, kFinishMs, extra);
}

namespace {

winsize sizeOf(int columns)
{
    winsize size{};
    // The row count is fixed at 24; only the width varies between runs.
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    return size;
}

} // namespace

TerminalRun::TerminalRun(const QStringList& arguments, int columns, const QStringList& extra)
{
    // Everything the child needs is made before the fork: after it, only exec is safe.
    std::vector<QByteArray> argumentBytes{QByteArrayLiteral(SERVOPROG_CLI)};
    for (const QString& a : arguments)
        argumentBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argumentBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : extra)
        environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    std::vector<QByteArray> environmentBytes;
    for (const QString& setting : environment.toStringList())
        environmentBytes.push_back(setting.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : environmentBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    winsize size = sizeOf(columns);
    // forkpty returns 0 in the child, the child's pid in the parent and -1 on failure; master_ is
    // the parent's end of the terminal.
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    EXPECT_GT(pid_, 0) << "forkpty failed";
}

TerminalRun::~TerminalRun()
{
    // waitpid with WNOHANG returns 0 only while the child is still running and not yet reaped;
    // after finish, pid_ is -1 and this is skipped.
    if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        ::close(master_);
}

bool TerminalRun::read(int timeoutMs)
{
    pollfd ready{master_, POLLIN, 0};
    // A timeout or a poll error still returns true, so callers keep looping until their own
    // deadline.
    if (::poll(&ready, 1, timeoutMs) <= 0)
        return true;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    // Once the program and its children have closed the terminal, reading it fails with EIO.
    if (n <= 0)
        return false;
    screen_.append(buffer, n);
    return true;
}

bool TerminalRun::shows(const QByteArray& text)
{
    return shows([&text](QByteArrayView got) { return got.contains(text); });
}

bool TerminalRun::shows(const std::function<bool(QByteArrayView)>& seen, qsizetype from)
{
    const QDeadlineTimer deadline(kFinishMs);
    while (!seen(QByteArrayView(screen_).sliced(from)) && !deadline.hasExpired()) {
        if (!read(static_cast<int>(deadline.remainingTime())))
            break;
    }
    return seen(QByteArrayView(screen_).sliced(from));
}

void TerminalRun::type(const QByteArray& keys)
{
    EXPECT_EQ(::write(master_, keys.constData(), static_cast<std::size_t>(keys.size())), keys.size());
}

void TerminalRun::resize(int columns)
{
    const winsize size = sizeOf(columns);
    EXPECT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
}

int TerminalRun::finish()
{
    const QDeadlineTimer deadline(kFinishMs);
    // Reads until read reports that nothing more can come or the minute passes, so screen_ is
    // complete before the child is reaped.
    while (!deadline.hasExpired() && read(static_cast<int>(deadline.remainingTime()))) {
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    // A child ended by a signal gives -1, the same as RunProgram's exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
