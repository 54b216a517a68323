#pragma once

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
    double timeoutSeconds = 5;

    QString output;     // read -o
    bool yes = false;   // default, flash
    QString backup;     // flash --backup
    bool noBackup = false;
    int count = 0;      // program --count; 0 runs until interrupted
    std::optional<Family> family; // diff --family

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
    QString text;
    bool textIsError = false;
    int exitCode = 0;
};

CommandLine ParseCommandLine(const QStringList& arguments);
