/*
 * Checks whether the history file may be used, creates or upgrades its SQLite schema, and moves a
 * damaged file aside. ensurePrepared is the way in: under prepareMutex_ it runs prepare until
 * prepare succeeds, then keeps prepared_ true. Any reason stored in unusable_ makes every later
 * call fail at once with that reason. prepare checks the place, makes the folder, opens the file,
 * moves it aside once if SQLite calls it damaged, then runs the migrations under a write lock and
 * starts a trim. setAsideDamaged clears prepared_ after a later move, so the next ensurePrepared
 * begins a new file.
 */
#include "history/HistorySql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <sys/stat.h>
#include <unistd.h>

// The history's file: where it may be kept, its schema with a version and the migrations from every
// earlier one, and a damaged file moved aside.
using namespace history_sql;

namespace {

// The schema, one step per version: step n turns version n-1 into version n.
const std::vector<std::vector<const char*>>& migrations()
{
    // Index i turns version i into version i+1: a new file at version 0 runs every step from index
    // 0, and a file at version 1 starts at index 1. at() throws if kHistorySchemaVersion exceeds
    // the number of steps.
    static const std::vector<std::vector<const char*>> steps{
        {"CREATE TABLE entries ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " time_utc TEXT NOT NULL,"
         " front_end TEXT NOT NULL,"
         " adapter TEXT NOT NULL,"
         " family INTEGER NOT NULL,"
         " servo_name TEXT NOT NULL,"
         " production_date TEXT NOT NULL,"
         " firmware_version TEXT NOT NULL,"
         " command TEXT NOT NULL,"
         " block_before BLOB,"
         " block_after BLOB,"
         " package_name TEXT NOT NULL DEFAULT '',"
         " ok INTEGER NOT NULL,"
         " status_line TEXT NOT NULL)"},
        {"ALTER TABLE entries ADD COLUMN package_sha256 TEXT NOT NULL DEFAULT ''",
         "CREATE INDEX entries_by_servo ON entries (servo_name, id)"},
        // The journal: entries written before the change, and completed after it.
        {"ALTER TABLE entries ADD COLUMN state TEXT NOT NULL DEFAULT 'completed'",
         "ALTER TABLE entries ADD COLUMN owner TEXT NOT NULL DEFAULT ''",
         "ALTER TABLE entries ADD COLUMN block_sent BLOB",
         "CREATE INDEX entries_started ON entries (id) WHERE state = 'started'"},
    };
    return steps;
}

} // namespace

// Uses lstat, so a link is judged as itself and not by what it points to. A path that does not
// exist yet passes, so a first run with no history file is allowed.
bool HistoryStore::safePlace(QString& why) const
{
    const QString folder = QFileInfo(path_).absolutePath();
    const uid_t user = ::geteuid();
    for (const QString& place : {folder, path_, path_ + QStringLiteral("-wal"), path_ + QStringLiteral("-shm")}) {
        struct stat status {};
        if (::lstat(QFile::encodeName(place).constData(), &status) != 0)
            continue;
        // A link is reported before ownership, so a link owned by this user is still refused.
        const char* what = S_ISLNK(status.st_mode) ? "is a symbolic link"
                           : status.st_uid != user  ? "belongs to another user"
                                                    : nullptr;
        if (what != nullptr) {
            why = QStringLiteral("the history is not kept: %1 %2; move it away or %3")
                      .arg(place, QLatin1String(what), QLatin1String(kWhatToDo));
            return false;
        }
    }
    return true;
}

// The companions keep their suffixes after the damaged name, for example history.sqlite-wal goes
// to history.sqlite.damaged-<stamp>-wal, so they stay paired with their database. Success is
// judged only by path_ no longer existing, whatever each rename returned.
bool HistoryStore::moveAside(QString& why)
{
    const QString aside =
        path_ + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (QFile::exists(path_ + QLatin1String(suffix)))
            QFile::rename(path_ + QLatin1String(suffix), aside + QLatin1String(suffix));
    }
    if (QFile::exists(path_)) {
        why = QStringLiteral("the history %1 is damaged and cannot be moved aside; move it away by hand or %2")
                  .arg(path_, QLatin1String(kWhatToDo));
        return false;
    }
    // Raised once for each file moved aside.
    ++generation_;
    // Told whatever was told before: each damaged file is news.
    {
        QMutexLocker lock(&troubleMutex_);
        lastTrouble_ = QStringLiteral("the history %1 was damaged: it was moved to %2 and a new history was begun")
                           .arg(path_, aside);
    }
    told_ = true;
    emit troubleReported(lastTrouble());
    return true;
}

// `opened` is the device and inode of the file the caller had open. If path_ now names another
// file, that file was already moved aside and replaced, so nothing is done and a fresh history is
// not moved as well.
void HistoryStore::setAsideDamaged(const QString& opened)
{
    QMutexLocker lock(&prepareMutex_);
    if (fileIdOf(path_) != opened)
        return;
    QString why;
    // On success prepared_ is cleared so the next ensurePrepared builds the schema in a new file.
    // On failure the reason is kept, and every later call fails with it.
    if (moveAside(why))
        prepared_ = false;
    else
        unusable_ = why;
}

bool HistoryStore::ensurePrepared(QString& why)
{
    QMutexLocker lock(&prepareMutex_);
    // A stored reason is final: the file is not looked at again. Busy and commit failures leave
    // unusable_ empty, so those are tried again on the next call.
    if (!unusable_.isEmpty()) {
        why = unusable_;
        return false;
    }
    if (!prepared_)
        prepared_ = prepare(why);
    return prepared_;
}

bool HistoryStore::prepare(QString& why)
{
    const QFileInfo file(path_);
    if (!safePlace(why)) {
        unusable_ = why;
        return false;
    }
    if (!QDir().mkpath(file.absolutePath())) {
        unusable_ = why = QStringLiteral("the history cannot be kept: the folder %1 cannot be made; make it writable or %2")
                              .arg(file.absolutePath(), QLatin1String(kWhatToDo));
        return false;
    }
    // The schema is read and brought up to date; a file SQLite does not take for a database is
    // moved aside once and a new one begun.
    for (bool movedAside = false;;) {
        Database database(path_, busyMs_);
        QSqlDatabase db = database.db();
        std::optional<QSqlError> error;
        if (!db.open())
            error = db.lastError();
        QSqlQuery version(db);
        if (!error && !version.exec(QStringLiteral("PRAGMA user_version")))
            error = version.lastError();
        QSqlQuery tables(db);
        if (!error && !tables.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            error = tables.lastError();
        if (error && damaged(*error) && !movedAside) {
            // The queries and the connection are let go before the rename, so no statement still
            // refers to the file being moved.
            version = QSqlQuery();
            tables = QSqlQuery();
            db.close();
            if (!moveAside(why)) {
                unusable_ = why;
                return false;
            }
            movedAside = true;
            continue;
        }
        // A locked file is not stored in unusable_, so a later operation tries to prepare again.
        if (error && busy(*error)) {
            why = lockedLine(path_, busyMs_);
            return false;
        }
        if (error) {
            unusable_ = why = QStringLiteral("the history %1 cannot be opened: %2; %3")
                                  .arg(path_, error->text(), adviceFor(primaryCode(*error)));
            return false;
        }
        version.next();
        // SQLite reports user_version 0 for a new file, so every migration runs.
        int current = version.value(0).toInt();
        // The journal mode changes only with no statement under way.
        version.finish();
        tables.finish();
        // A file from a newer schema is not touched or moved, and it stays refused for the life of
        // the store.
        if (current > kHistorySchemaVersion) {
            unusable_ = why = QStringLiteral("the history %1 was made by a newer servoprog (schema %2); it is left as it "
                                             "is: use that version, move the file away or %3")
                                  .arg(path_)
                                  .arg(current)
                                  .arg(QLatin1String(kWhatToDo));
            return false;
        }
        // Readers and one writer at a time, without readers waiting for the writer.
        execAll(db, {"PRAGMA journal_mode=WAL"});
        while (current < kHistorySchemaVersion) {
            // Another process may be migrating too: the version is read again under the lock.
            std::optional<QSqlError> failed = execAll(db, {"BEGIN IMMEDIATE"});
            QSqlQuery again(db);
            if (!failed && !again.exec(QStringLiteral("PRAGMA user_version")))
                failed = again.lastError();
            if (!failed) {
                again.next();
                current = again.value(0).toInt();
                // The read statement is let go before the schema is changed.
                again = QSqlQuery();
                for (int step = current; step < kHistorySchemaVersion && !failed; ++step)
                    failed = execAll(db, migrations().at(static_cast<std::size_t>(step)));
                QSqlQuery setVersion(db);
                // The version is written in the same transaction as the steps, so either both are
                // committed or neither is.
                if (!failed && !setVersion.exec(QStringLiteral("PRAGMA user_version = %1").arg(kHistorySchemaVersion)))
                    failed = setVersion.lastError();
            }
            if (failed) {
                execAll(db, {"ROLLBACK"});
                if (busy(*failed)) {
                    why = lockedLine(path_, busyMs_);
                    return false;
                }
                unusable_ = why = QStringLiteral("the history %1 cannot be set up: %2; %3")
                                      .arg(path_, failed->text(), adviceFor(primaryCode(*failed)));
                return false;
            }
            // A failed commit is rolled back but not stored in unusable_, so a later call migrates
            // again from the version then in the file.
            if (const std::optional<QSqlError> commit = execAll(db, {"COMMIT"})) {
                execAll(db, {"ROLLBACK"});
                why = QStringLiteral("the history %1 cannot be set up: %2; %3")
                          .arg(path_, commit->text(), adviceFor(primaryCode(*commit)));
                return false;
            }
            current = kHistorySchemaVersion;
        }
        break;
    }
    // A trim is started each time a file has been prepared, including one begun after a move
    // aside.
    startTrim();
    return true;
}
