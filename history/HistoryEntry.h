#pragma once

#include "common/Family.h"
#include "params/ParamBlock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The commands whose operations the history keeps.
enum class HistoryCommand { Read, Write, Default, Flash, Program, Restore };
// Where an operation was started.
enum class FrontEnd { Window, Cli, Batch };
// Where an entry stands. An entry that changes a servo is written as started before the first
// report that can change it goes out, and completed after the command; one still started when a
// front end begins, its program gone, was interrupted.
enum class EntryState { Started, Completed, Interrupted };

// The words the history stores and prints for them.
QString CommandWord(HistoryCommand command);
std::optional<HistoryCommand> CommandFromWord(const QString& word);
QString FrontEndWord(FrontEnd frontEnd);
// Every command word, in the order above, for messages and help.
QStringList CommandWords();
QString StateWord(EntryState state);
std::optional<EntryState> StateFromWord(const QString& word);
// What an interrupted entry of this command leaves the user to know.
QString InterruptedLine(HistoryCommand command);
// An entry's time as the history prints it: ISO 8601 in UTC to the second, 2026-03-01T12:00:00Z.
QString TimeWord(const QDateTime& time);

// The servo an operation was run on, as the session knew it then.
struct HistoryServo {
    Family family = Family::None;
    QString name; // trimmed
    QString productionDate;
    QString firmwareVersion;
};

// One operation on a servo.
struct HistoryEntry {
    qint64 id = 0; // given by the store
    QDateTime time; // UTC
    FrontEnd frontEnd = FrontEnd::Window;
    QString adapter;
    HistoryServo servo;
    HistoryCommand command = HistoryCommand::Read;
    // As read just before the change (for a READ, the block it saw) and as read back after it,
    // where the command reads back; the window's WRITE does not, and keeps the block it wrote.
    std::optional<ParamBlockBytes> before;
    std::optional<ParamBlockBytes> after;
    // What was about to be written; nothing where the servo makes the change itself (DEFAULT,
    // a firmware update).
    std::optional<ParamBlockBytes> sent;
    QString packageName;      // firmware updates: the package's file name
    QByteArray packageSha256; // and the SHA-256 of its text, in hexadecimal
    EntryState state = EntryState::Completed;
    bool ok = false;
    QString line; // the status-log line, or the front end's message, that the command ended with
};

// The result as the history shows it: "ok", "failed", "started", or the interrupted line.
QString ResultWord(const HistoryEntry& entry);
// What a front end tells at its start of an entry its program left interrupted:
// "history entry 51 was interrupted: the servo may hold either settings".
QString InterruptedNotice(const HistoryEntry& entry);

// Which entries to list, newest first.
struct HistoryFilter {
    QString servo; // exact name; empty for every servo
    std::optional<QDateTime> since;
    std::optional<HistoryCommand> command;
    int limit = 0; // 0 for no limit
};
