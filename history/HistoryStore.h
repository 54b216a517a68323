#pragma once

#include "common/Phrase.h"
#include "history/HistoryEntry.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// How many entries the history keeps; older ones are removed in the background.
inline constexpr int kHistoryKeep = 100000;
// How long a write waits for a database another connection holds before it gives up.
inline constexpr int kHistoryBusyMs = 2000;
// The schema the store writes; older files are migrated when first opened.
inline constexpr int kHistorySchemaVersion = 3;
// The environment variable that turns recording off for the window and servoprog-cli.
inline constexpr char kHistoryVariable[] = "SERVOPROG_HISTORY";

// Whether SERVOPROG_HISTORY lets operations be recorded: "on", "off" or unset (on). Any other
// value sets `error` to a one-line message.
bool HistoryWantedByEnvironment(QString* error);

// The local history of operations on servos: one SQLite file, shared by every thread and process
// that records or reads. The store only knows where the file is and prepares it (creates it,
// migrates an older schema, marks the entries of programs that ended while they were started as
// interrupted) the first time a connection opens; the work is done through HistoryConnection, one
// per thread. Trouble is told through troubleReported, as one line that says why and what to do
// (and through troubleFound, as the same Phrase for a front end to translate): once until an entry
// is written again, and once for each damaged file moved aside. Recording never throws.
class QSqlDatabase;
class QSqlError;
class HistoryStatement;

class HistoryStore : public QObject {
    Q_OBJECT
public:
    // history.sqlite in the data folder of the window and servoprog-cli.
    static QString standardPath();

    explicit HistoryStore(QString path, int keep = kHistoryKeep, QObject* parent = nullptr);
    // Waits for a removal of old entries under way.
    ~HistoryStore() override;

    const QString& path() const { return path_; }
    // How long a write waits for a file another connection holds (kHistoryBusyMs unless a test
    // shortens it); set before the first connection opens.
    void setBusyTimeout(int ms) { busyMs_ = ms; }
    int busyMs() const { return busyMs_; }
    // Lets the file grow to `pages` database pages only, as a full disk would (for tests); applies
    // to the connections opened after.
    void setPageLimit(int pages) { pageLimit_ = pages; }
    // Tells `why` through troubleReported and troubleFound, unless trouble was told since the last
    // entry written.
    void reportTrouble(const Phrase& why);
    // The last trouble met, told or not.
    QString lastTrouble() const;
    // Counts an added entry; now and then starts removing the entries beyond the newest `keep`.
    void entryAdded();
    // Waits until no removal of old entries is under way.
    void waitForTrim();

signals:
    void troubleReported(const QString& line);
    // The same trouble, for a front end that says it in the user's language.
    void troubleFound(const Phrase& why);
    // An entry was added, from any thread.
    void entryRecorded();

private:
    friend class HistoryConnection;
    // Prepares the file once; false with `why` when it cannot be used.
    bool ensurePrepared(Phrase& why);
    bool prepare(Phrase& why);
    // Moves the file SQLite found damaged aside, unless it was already (by another connection or
    // program): `opened` is the file the finding connection had open.
    void setAsideDamaged(const QString& opened);
    // Moves the file at path_ and its companions aside and tells so; false with `why` when that
    // failed.
    bool moveAside(Phrase& why);
    // Whether the file is one this user may have written: neither it, its companions nor its
    // folder a symbolic link or another user's; `why` says which is not.
    bool safePlace(Phrase& why) const;
    void entryWritten();
    int generation() const { return generation_.load(); }
    void startTrim();
    void trim();

    QString path_;
    int keep_;
    std::atomic<int> busyMs_{kHistoryBusyMs};
    std::atomic<int> pageLimit_{0}; // 0: as large as the disk allows
    QMutex prepareMutex_;
    bool prepared_ = false;
    Phrase unusable_; // why the file cannot be used, once preparing failed for good
    std::atomic<bool> told_{false};
    mutable QMutex troubleMutex_;
    Phrase lastTrouble_;
    std::atomic<int> generation_{0}; // counts the damaged files moved aside
    std::atomic<int> added_{0};
    std::mutex trimMutex_;
    std::thread trimThread_;
    std::atomic<bool> trimming_{false};
};

// One thread's connection to the history. Opens on first use; every call answers on the calling
// thread, which must be the one that made the connection.
class HistoryConnection {
public:
    explicit HistoryConnection(HistoryStore& store);
    ~HistoryConnection();
    HistoryConnection(const HistoryConnection&) = delete;
    HistoryConnection& operator=(const HistoryConnection&) = delete;

    // Adds the entry and sets its id; false when it was not recorded (the store has told why).
    bool add(HistoryEntry& entry);
    // Writes what an entry added as started ended with: its state, result, line and blocks. An
    // entry the history lost meanwhile (a damaged file set aside) is added again, with a new id.
    // False when it could not be written (the store has told why).
    bool complete(HistoryEntry& entry);
    // Entries, newest first; the blocks only `withBlocks`. Nothing when the history cannot be read
    // (error() says why).
    std::optional<std::vector<HistoryEntry>> list(const HistoryFilter& filter, bool withBlocks);
    // The same entries handed to `each` one by one as they are read, in the order asked, so that
    // a listing of any length takes the memory of one entry. False when the history cannot be
    // read (error() says why); entries handed out before a failure stay handed out.
    enum class Order { NewestFirst, OldestFirst };
    bool visit(const HistoryFilter& filter, bool withBlocks, Order order,
               const std::function<void(const HistoryEntry&)>& each);
    // The entry with this id; nothing with an empty error() when there is none.
    std::optional<HistoryEntry> find(qint64 id);
    // The names of the servos that have entries, in order.
    std::optional<QStringList> servoNames();
    // Removes every entry.
    bool forget();
    // The entries left started by programs that ended, oldest first, marked interrupted in the
    // file: each is handed to one caller only, however many programs start at once, and one that
    // cannot be marked is handed out again next time. Nothing when the history cannot be read;
    // trouble here is left to the next entry written to tell.
    std::vector<HistoryEntry> takeInterrupted();
    // A number that changes whenever another connection, of this program or another, has written
    // to the history since this one last asked; nothing when the history cannot be read.
    std::optional<qint64> dataVersion();

    QString error() const { return error_.english(); }
    // The same, for a front end that says it in the user's language.
    const Phrase& errorPhrase() const { return error_; }

private:
    bool open();
    void close();
    // Runs `statement` once more on a new file when the first run found the file damaged; the
    // error of a run that failed otherwise, with the advice that fits it.
    bool writeEntry(const std::function<bool(QSqlDatabase&, QSqlError&)>& statement, const Phrase& what);
    // Runs the query `sql` with `values` bound and gives its rows to `readAll`; on a damaged file,
    // once more on a new one. False with error() on an error.
    bool readRows(const QString& sql, const QVariantList& values, const std::function<void(HistoryStatement&)>& readAll);

    HistoryStore& store_;
    QString name_;
    bool opened_ = false;
    int generation_ = 0;
    QString fileId_; // device and inode of the file opened
    QString companionsId_; // and of its -wal and -shm
    Phrase error_;
};
