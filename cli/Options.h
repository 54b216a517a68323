#pragma once

#include "cli/Console.h"
#include "common/Family.h"
#include "history/HistoryEntry.h"

#include <QString>
#include <QStringList>

#include <optional>

// The command line of servoprog-cli, checked.
struct Options {
    QString command;
    QStringList operands;

    bool simulate = false;
    int adapters = 1;
    QString adapterPath;
    bool json = false;
    bool quiet = false; // no lines that only tell how the command goes
    double timeoutSeconds = 5;

    QString output;     // read -o
    bool yes = false;   // default, flash
    QString backup;     // flash, write, restore --backup FILE
    QString backupDir;  // flash, write, restore, program --backup-dir DIR
    bool force = false; // --backup may replace a file; write, program: another model; restore: another run
    bool noBackup = false;
    bool dryRun = false; // write, restore, default, program, flash: look, compare, send nothing that changes the servo
    int count = 0;      // program --count; 0 runs until interrupted
    bool bell = false;          // program: ring the terminal's bell on each failed servo
    bool stopOnFailure = false; // program: begin no further servo after one failed
    QString log;                // program --log: one JSON line per servo appended here
    std::optional<Family> family; // diff and convert --family

    bool noHistory = false; // recording off
    // history: the listing's filters, export's file and --forget
    QString servo;
    std::optional<QDateTime> since;
    std::optional<HistoryCommand> historyCommand;
    int limit = 100;
    QString csv;
    bool forget = false;
    qint64 entryId = 0; // history show, restore
};

// What the command line asks for: options to run with, or a text to print and an exit status
// (help, version, usage errors).
struct CommandLine {
    std::optional<Options> options;
    QString text; // help or version for stdout, or the error's message
    bool textIsError = false;
    bool json = false; // --json stood on the line, also where the line could not be parsed
    int exitCode = 0;
};

CommandLine ParseCommandLine(const QStringList& arguments);
// Prints what a command line without options to run with asks for (help, version or an error);
// gives the exit status.
int ReportCommandLine(const CommandLine& commandLine, Console& console);

// The subcommands, and the options the parser knows as they are typed ("--json", "-o"): those of
// every subcommand, and each subcommand's own.
QStringList SubcommandNames();
QStringList GlobalOptionNames();
QStringList SubcommandOptionNames(const QString& subcommand);
// The options that take a value (--timeout SECONDS, -o FILE).
QStringList ValuedOptionNames();
