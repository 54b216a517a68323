#pragma once

#include "history/HistoryStore.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// How long the tests' stores wait for a locked history: a lock they meet is held for good, so the
// real wait would only add to the run.
inline constexpr int kShortBusyMs = 50;

// The places a history file can be in that keep it from being used, for the tests of every front
// end: each is a real file or folder in a temporary folder of the test's own.
enum class HistoryTrouble { Damaged, ReadOnlyFolder, Locked };

// Another program's hold on a history: an open write transaction, for as long as it lives.
class HistoryLock {
public:
    explicit HistoryLock(const QString& path);
    ~HistoryLock();

private:
    QString name_;
};

// A history file in trouble of the given kind, at path(), for as long as the object lives.
class TroubledHistory {
public:
    explicit TroubledHistory(HistoryTrouble trouble);
    ~TroubledHistory();
    const QString& path() const { return path_; }
    // The words the one line of trouble holds.
    QString expectedWords() const;

private:
    HistoryTrouble trouble_;
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<HistoryLock> lock_;
};

// The number of entries in the history file at `path`, read as another program would.
int CountEntries(const QString& path);
// The number of database pages of the history file at `path`.
int CountPages(const QString& path);
// Makes every entry of the history at `path` one whose program is gone, as after a kill.
void EndOwners(const QString& path);
// An entry with every field set, for stores filled by a test.
HistoryEntry SampleEntry(const QString& servo, HistoryCommand command, const QDateTime& time);
// A settings file in `dir` that sets the travel of the simulated family-850 servo.
QString TravelFile(const QTemporaryDir& dir, int travel);
