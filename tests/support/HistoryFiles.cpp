/*
 * Builds history database files in set states for the tests, and reads them back over connections
 * of their own. Each helper opens a QSQLITE connection under a fresh name from uniqueName, drops
 * its QSqlDatabase handle in an inner scope, and only then calls removeDatabase. TroubledHistory
 * prepares one kind of trouble in its own temporary folder. For a locked history it keeps a
 * HistoryLock alive, and its destructor releases that lock before giving the folder back its write
 * permission. SampleEntry and TravelFile give the tests an entry and a settings file to work with.
 */
#include "tests/support/HistoryFiles.h"

#include "common/StatusLines.h"
#include "params/Settings.h"
#include "params/SettingsFile.h"
#include "sim/SimServo.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

QString uniqueName(const char* what)
{
    // Counts across all callers, so names run "test-lock-1", "test-count-2" and so on; a repeated
    // name would replace a connection that is still open.
    static int next = 0;
    return QStringLiteral("test-%1-%2").arg(QLatin1String(what)).arg(++next);
}

} // namespace

HistoryLock::HistoryLock(const QString& path)
    : name_(uniqueName("lock"))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(path);
    EXPECT_TRUE(db.open());
    QSqlQuery begin(db);
    // IMMEDIATE takes the write lock at once rather than at the first write, so any other
    // connection that tries to write meets a busy database until the rollback.
    EXPECT_TRUE(begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) << begin.lastError().text().toStdString();
}

HistoryLock::~HistoryLock()
{
    {
        // Passing false fetches the handle without reopening it.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    // The handle above must be gone first, or Qt keeps the connection in use.
    QSqlDatabase::removeDatabase(name_);
}

TroubledHistory::TroubledHistory(HistoryTrouble trouble)
    : trouble_(trouble)
    , path_(dir_.filePath(QStringLiteral("history.sqlite")))
{
    switch (trouble) {
    case HistoryTrouble::Damaged: {
        QFile file(path_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // 32 bytes repeated 200 times gives 6400 bytes of text without SQLite's header, so opening
        // it fails as not a database.
        file.write(QByteArray("these are notes, not a database\n").repeated(200));
        break;
    }
    case HistoryTrouble::ReadOnlyFolder:
#ifdef _WIN32
        // Windows ignores a folder's read-only mode; a "folder" that is a file takes no file either.
        EXPECT_TRUE(QFile(dir_.filePath(QStringLiteral("history"))).open(QIODevice::WriteOnly));
        // The parent "history" is a plain file, so this path can never be created.
        path_ = dir_.filePath(QStringLiteral("history/history.sqlite"));
#else
        // The superuser writes into any folder whatever its mode; /proc takes no new file from
        // anyone.
        if (::geteuid() == 0) {
            path_ = QStringLiteral("/proc/servoprog-history/history.sqlite");
        } else {
            // Owner read and search only: files can be looked up but none can be created; the
            // destructor restores write.
            QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner);
        }
#endif
        break;
    case HistoryTrouble::Locked: {
        // A history in use, held by another program for longer than a write waits.
        HistoryStore store(path_);
        // One entry is written first so the file holds a real history before the lock is taken on
        // it.
        HistoryConnection connection(store);
        HistoryEntry entry = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Read, QDateTime::currentDateTimeUtc());
        EXPECT_TRUE(connection.add(entry));
        lock_ = std::make_unique<HistoryLock>(path_);
        break;
    }
    }
}

TroubledHistory::~TroubledHistory()
{
    // Dropped first so no connection holds the file while the folder is removed.
    lock_.reset();
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString TroubledHistory::expectedWords() const
{
    switch (trouble_) {
    case HistoryTrouble::Damaged:
        return QStringLiteral("was damaged: it was moved to");
    case HistoryTrouble::ReadOnlyFolder:
        return QStringLiteral("SERVOPROG_HISTORY=off");
    case HistoryTrouble::Locked:
        return QStringLiteral("stayed locked by another program");
    }
    // Reached only for a value outside the enum.
    return {};
}

namespace {

// The number `sql` answers on the history at `path`, read as another program would; -1 when it
// cannot be read.
int countOf(const QString& path, const QString& sql)
{
    const QString name = uniqueName("count");
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only, so a missing file is not created and the count cannot change the history; any
        // failure leaves -1.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        if (db.open() && q.exec(sql) && q.next())
            count = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

} // namespace

int CountEntries(const QString& path)
{
    return countOf(path, QStringLiteral("SELECT count(*) FROM entries"));
}

int CountPages(const QString& path)
{
    // Counts database pages, not rows, so it shows the file's size in pages.
    return countOf(path, QStringLiteral("PRAGMA page_count"));
}


void EndOwners(const QString& path)
{
    const QString name = uniqueName("owners");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // No process runs with that id and start time.
        EXPECT_TRUE(db.open() && QSqlQuery(db).exec(QStringLiteral("UPDATE entries SET owner = '999999999:1'")));
    }
    QSqlDatabase::removeDatabase(name);
}

HistoryEntry SampleEntry(const QString& servo, HistoryCommand command, const QDateTime& time)
{
    HistoryEntry e;
    e.time = time;
    e.frontEnd = FrontEnd::Cli;
    e.adapter = QStringLiteral("sim:1");
    e.servo = {Family::Full850, servo, QStringLiteral("2021-05-17"), QStringLiteral("V010E05")};
    e.command = command;
    // Filled with 7 rather than left at zero, so a stored and read-back block is told apart from
    // an empty one.
    ParamBlockBytes before{};
    before.fill(7);
    e.before = before;
    e.ok = true;
    e.line = lines::kReadDone;
    return e;
}

QString TravelFile(const QTemporaryDir& dir, int travel)
{
    ParamBlockBytes block = SimServo::family850().memory;
    settings::FullSettings values = settings::ShowFull(block);
    values.travel = travel;
    settings::StoreFull(values, block);
    // Named by the travel, e.g. travel-77.json, so several travels can share one folder.
    const QString path = dir.filePath(QStringLiteral("travel-%1.json").arg(travel));
    settings::SaveSettingsFile(path, Family::Full850, block, {});
    return path;
}
