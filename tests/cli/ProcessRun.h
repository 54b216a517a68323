#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

// servoprog-cli as a process of its own: what a script or a person at a terminal gets.

struct Finished {
    int exitCode = -1; // -1 when the program did not end normally
    QString out;
    QString err;
};

inline constexpr int kFinishMs = 60000;

// Runs `program` with `input` on its standard input; `extra` ("NAME=value") adds to the environment.
Finished RunProgram(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                    int finishMs = kFinishMs, const QStringList& extra = {});
// Runs servoprog-cli.
Finished RunCliProcess(const QStringList& arguments, const QStringList& extra = {});

// servoprog-cli on a pseudo-terminal of its own, as a person at a terminal runs it: standard
// input, output and error are the terminal, which is typed at and resized while the program
// runs. The bytes it shows are kept as the terminal got them ("\n" arrives as "\r\n").
class TerminalRun {
public:
    TerminalRun(const QStringList& arguments, int columns, const QStringList& extra = {});
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Waits until the terminal shows `text`, or what `seen` looks for in the bytes it got since
    // `from`; false when the program ended or a minute passed.
    bool shows(const QByteArray& text);
    bool shows(const std::function<bool(QByteArrayView)>& seen, qsizetype from = 0);
    void type(const QByteArray& keys);
    void resize(int columns);
    // Waits for the end: the exit status, and the bytes the terminal got.
    int finish();
    const QByteArray& screen() const { return screen_; }

private:
    // Reads what the program wrote within `timeoutMs`; false once nothing more can come.
    bool read(int timeoutMs);

    int master_ = -1;
    pid_t pid_ = -1;
    QByteArray screen_;
};
