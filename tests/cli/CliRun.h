#pragma once

#include "cli/Cli.h"
#include "sim/SimController.h"

#include <QString>
#include <QStringList>

// What one run of a subcommand printed and returned.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// How the console looks to the run: a terminal or not, and the lines typed at it.
struct Terminal {
    bool isTerminal = false;
    QStringList typed;
};

// Runs servoprog-cli's command line in this process against the simulation, which announces its
// devices afresh as a newly started program would find them; with `history`, recording there.
// `sleep`, when given, replaces the protocol's pauses.
CliRun RunCli(SimController& controller, const QStringList& arguments, Terminal terminal = {},
              const Cli::ServoDone& servoDone = {}, HistoryStore* history = nullptr,
              const ReportExchange::SleepFn& sleep = {});

// A simulated controller with one adapter (path sim:1) and a family-850 servo on it.
struct OneServo {
    OneServo();
    SimController sim;
    SimAdapter* adapter;
    SimServo& servo() { return *adapter->servo; }
};
