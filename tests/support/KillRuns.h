#pragma once

#include "params/ParamBlock.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>

// servoprog-cli killed (SIGKILL, a real signal to a real process) at moments drawn from a fixed
// seed while it writes, restores, resets, programs and flashes a simulated servo that is kept in
// a file between processes, on the built-in simulator or on the virtual adapter. After each kill
// the servo and the history must agree: no change without an entry, no success printed without a
// completed entry, and a completed entry says what the servo holds.
class KillLane {
public:
    // `leading`: the arguments before each command's own (--simulate, or none for a real adapter).
    KillLane(QString program, QString package, QStringList leading);

    // Where the servo is kept (SERVOPROG_SIM_SERVO_FILE for whichever program simulates it).
    const QString& servoFile() const { return servoFile_; }
    // The environment of each run: a data folder of the lane's own.
    QProcessEnvironment& environment() { return environment_; }
    // Called after each run, before the servo is looked at: lets the adapter finish a report that
    // the killed program had sent.
    void setSettle(std::function<void()> settle) { settle_ = std::move(settle); }
    // Kill moments are drawn from this fraction of a whole run to its end: where starting the
    // program takes most of a run (an emulated machine), a kill before its first report shows
    // nothing.
    void setEarliestKill(double fraction) { earliestKill_ = fraction; }

    struct Figures {
        int runs = 0;
        int kills = 0;
        int changed = 0;     // runs after which the servo differed, each with its entry
        int interrupted = 0; // entries left started by a kill, read back as interrupted
        int successes = 0;   // success lines printed, each with a completed entry
    };
    // Runs each command whole once, then kills until `wanted` runs were killed (at most twice as
    // many runs); prints the seed and the figures.
    Figures killRuns(int wanted, std::uint32_t seed);

private:
    struct Command;
    struct ServoNow {
        ParamBlockBytes memory{};
        quint32 firmwareChanges = 0;
    };
    ServoNow servoNow();
    bool run(const QStringList& arguments, int killAfterMs, QString& out);
    qint64 newestId();
    void expectAgreement(const Command& command, const ServoNow& before, qint64 lastId, const QString& out,
                         Figures& figures);

    QString program_;
    QString package_;
    QStringList leading_;
    QTemporaryDir home_;
    QString servoFile_;
    QString historyPath_;
    QProcessEnvironment environment_;
    std::function<void()> settle_;
    double earliestKill_ = 0;
};
