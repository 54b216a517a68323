/*
 * Records and reads the entries of one connection to the SQLite history file that a HistoryStore
 * holds. Each operation first calls open(), which connects lazily and connects again whenever the
 * store's generation has moved on. Writes go through writeEntry and reads through readRows. Both
 * try once more, on a new file, when the current one is found damaged. Failures leave a message in
 * error_, and writes also hand it to the store. complete() and takeInterrupted() build on these:
 * the first adds the entry again when its row is gone, and the second marks started rows so that
 * one program claims each.
 */
#include "history/HistorySql.h"

#include "history/Ownership.h"

#include <QSqlQuery>

// A connection's entries: added as started or completed, completed, listed, found, taken as
// interrupted and forgotten.
using namespace history_sql;

// The connection gets its own name, so several connections to the same store can coexist, and
// nothing is opened until the first operation.
HistoryConnection::HistoryConnection(HistoryStore& store)
    : store_(store)
    , name_(newConnectionName())
{
}

HistoryConnection::~HistoryConnection()
{
    close();
}

// opened_ is cleared first, so a second close does nothing. The temporary handle returned by
// database() is destroyed before removeDatabase runs, as Qt requires that no copy of the
// connection be alive.
void HistoryConnection::close()
{
    if (!opened_)
        return;
    opened_ = false;
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
}

bool HistoryConnection::open()
{
    // A file set aside since is left for the new one.
    if (opened_ && generation_ != store_.generation())
        close();
    if (opened_)
        return true;
    if (!store_.ensurePrepared(error_))
        return false;
    generation_ = store_.generation();
    QSqlDatabase db = addConnection(name_, store_.path(), store_.busyMs());
    // opened_ is set before db.open(), so close() removes the connection just added even when
    // opening fails.
    opened_ = true;
    if (!db.open()) {
        error_ = cannotOpen(store_.path(), db.lastError());
        return false;
    }
    // The identity of the file this connection opened is kept, so a damaged file is set aside by
    // that identity and not by whatever the path names later.
    fileId_ = ownership::FileId(store_.path());
    // A read opens the companions, which are then this connection's until it closes.
    QSqlQuery(db).exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // Taken after the read that opens the companions, so that writeEntry can tell whether they
    // were replaced under this connection.
    companionsId_ = companionsIdOf(store_.path());
    // The history may lose its last entries to a power cut, never to a crash of the program; so
    // a write does not wait for the disk.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // A limit of zero or less leaves the page count as SQLite has it.
    if (const int pages = store_.pageLimit_.load(); pages > 0)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    return true;
}

// Runs a statement at most twice: a second time only after the first found the file damaged and it
// was set aside. On each failure it sets error_ and reports it to the store; on success it tells
// the store and emits entryRecorded.
bool HistoryConnection::writeEntry(const std::function<bool(QSqlDatabase&, QSqlError&)>& statement, const Phrase& what)
{
    for (bool retried = false;; retried = true) {
        if (!open()) {
            store_.reportTrouble(error_);
            return false;
        }
        QSqlError error;
        // The connection's handle is let go before a damaged file is closed.
        const bool done = [&] {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            return statement(db, error);
        }();
        if (done && companionsIdOf(store_.path()) != companionsId_) {
            // Its -wal or -shm was removed meanwhile: what this connection writes goes into a file
            // no other program reads, and is gone when it closes. It closes without copying that
            // file into the history, which would overwrite what other programs wrote since, and
            // the next entry opens the companions now in place.
            if (sqlite3* handle = handleOf(QSqlDatabase::database(name_, false)))
                sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            close();
            error_ = Phrase(QT_TRANSLATE_NOOP("Phrase", "the files %1-wal and %1-shm of the history were removed while "
                                                        "servoprog wrote to it: this operation and those recorded by "
                                                        "this program since they were removed are not kept; leave the "
                                                        "history's files alone while servoprog runs or %2"),
                            {Phrase::plain(store_.path()), whatToDo()});
            store_.reportTrouble(error_);
            return false;
        }
        // Only a write that stayed in the shared files counts as recorded.
        if (done) {
            store_.entryWritten();
            emit store_.entryRecorded();
            return true;
        }
        // close() cleared opened_, so the next pass opens the file that now stands at the path.
        if (damaged(error) && !retried) {
            const QString opened = fileId_;
            close();
            store_.setAsideDamaged(opened);
            continue;
        }
        // A busy file gets the locked message with its wait time. Any other error names what was
        // being recorded, the SQLite text and advice for its primary code.
        error_ = busy(error) ? lockedLine(store_.path(), store_.busyMs())
                             : Phrase(QT_TRANSLATE_NOOP("Phrase", "%1 could not be recorded in the history %2: %3; %4"),
                                      {what, Phrase::plain(store_.path()), Phrase::plain(error.text()),
                                       adviceFor(primaryCode(error))});
        store_.reportTrouble(error_);
        return false;
    }
}

// The 17 values are bound in the order of the column list. The new row's id is written back into
// entry so that complete() can find the row later.
bool HistoryConnection::add(HistoryEntry& entry)
{
    return writeEntry(
        [&entry](QSqlDatabase& db, QSqlError& error) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral(
                "INSERT INTO entries (time_utc, front_end, adapter, family, servo_name, production_date, "
                "firmware_version, command, block_before, block_after, block_sent, package_name, package_sha256, ok, "
                "status_line, state, owner) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            for (const QVariant& value :
                 {textValue(timeText(entry.time)), textValue(FrontEndWord(entry.frontEnd)), textValue(entry.adapter),
                  QVariant(FamilyNumber(entry.servo.family)), textValue(entry.servo.name),
                  textValue(entry.servo.productionDate), textValue(entry.servo.firmwareVersion),
                  textValue(CommandWord(entry.command)), blockValue(entry.before), blockValue(entry.after),
                  blockValue(entry.sent), textValue(entry.packageName),
                  textValue(QString::fromLatin1(entry.packageSha256)), QVariant(entry.ok ? 1 : 0),
                  textValue(entry.line), textValue(StateWord(entry.state)), textValue(ownMark())})
                q.addBindValue(value);
            if (!q.exec()) {
                error = q.lastError();
                return false;
            }
            entry.id = q.lastInsertId().toLongLong();
            return true;
        },
        Phrase(QT_TRANSLATE_NOOP("Phrase", "this operation")));
}

// Updates only the fields that change once an operation ends, matched by entry.id.
bool HistoryConnection::complete(HistoryEntry& entry)
{
    bool lost = false;
    const bool written = writeEntry(
        [&entry, &lost](QSqlDatabase& db, QSqlError& error) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE entries SET state = ?, ok = ?, status_line = ?, block_before = ?, "
                                     "block_after = ?, servo_name = ?, production_date = ? WHERE id = ?"));
            for (const QVariant& value :
                 {textValue(StateWord(entry.state)), QVariant(entry.ok ? 1 : 0), textValue(entry.line),
                  blockValue(entry.before), blockValue(entry.after), textValue(entry.servo.name),
                  textValue(entry.servo.productionDate), QVariant(entry.id)})
                q.addBindValue(value);
            if (!q.exec()) {
                error = q.lastError();
                return false;
            }
            // No row matched: the entry's row is gone, as after the history was emptied or a
            // damaged file was set aside.
            lost = q.numRowsAffected() == 0;
            return true;
        },
        Phrase(QT_TRANSLATE_NOOP("Phrase", "the end of this operation")));
    // A lost row is written again in full by add(), which gives entry a new id. The result is
    // false when either write fails.
    return written && (!lost || add(entry));
}

namespace {

// The query of a listing, with the values it binds.
QString entriesQuery(const HistoryFilter& filter, bool withBlocks, HistoryConnection::Order order, QVariantList& values)
{
    // "WHERE 1" lets each filter add its own " AND ...". values gets one value per placeholder, in
    // order. For example, a filter on servo name X with limit 20 gives "... WHERE 1 AND servo_name
    // = ? ORDER BY id DESC LIMIT ?" with values [X, 20].
    QString sql = QStringLiteral("SELECT ") + QLatin1String(kEntryColumns) +
                  (withBlocks ? QLatin1String(kBlockColumns) : QLatin1String()) +
                  QStringLiteral(" FROM entries WHERE 1");
    if (!filter.servo.isEmpty()) {
        sql += QStringLiteral(" AND servo_name = ?");
        values << filter.servo;
    }
    if (filter.since) {
        sql += QStringLiteral(" AND time_utc >= ?");
        values << timeText(*filter.since);
    }
    if (filter.command) {
        sql += QStringLiteral(" AND command = ?");
        values << CommandWord(*filter.command);
    }
    sql += order == HistoryConnection::Order::NewestFirst ? QStringLiteral(" ORDER BY id DESC")
                                                          : QStringLiteral(" ORDER BY id ASC");
    if (filter.limit > 0) {
        sql += QStringLiteral(" LIMIT ?");
        values << filter.limit;
    }
    return sql;
}

} // namespace

// Lists entries newest first. An empty optional means a failed read, with the reason in error_.
std::optional<std::vector<HistoryEntry>> HistoryConnection::list(const HistoryFilter& filter, bool withBlocks)
{
    if (!open())
        return std::nullopt;
    QVariantList values;
    const QString sql = entriesQuery(filter, withBlocks, Order::NewestFirst, values);
    std::vector<HistoryEntry> entries;
    const bool read = readRows(sql, values, [&entries, &filter, withBlocks](HistoryStatement& rows) {
        // readRows may call this twice when it retries on a new file, so rows from the first
        // attempt are dropped.
        entries.clear();
        // A long listing would otherwise copy its entries over and over as the vector grows.
        entries.reserve(static_cast<std::size_t>(filter.limit > 0 ? std::min(filter.limit, kHistoryKeep) : 0));
        while (rows.next())
            readEntry(rows, withBlocks, entries.emplace_back());
    });
    if (!read)
        return std::nullopt;
    return entries;
}

bool HistoryConnection::visit(const HistoryFilter& filter, bool withBlocks, Order order,
                              const std::function<void(const HistoryEntry&)>& each)
{
    if (!open())
        return false;
    QVariantList values;
    const QString sql = entriesQuery(filter, withBlocks, order, values);
    return readRows(sql, values, [&each, withBlocks](HistoryStatement& rows) {
        // The entry is reset for each row, so fields of the previous row don't carry over into one
        // that lacks them.
        HistoryEntry entry;
        while (rows.next()) {
            entry = HistoryEntry();
            readEntry(rows, withBlocks, entry);
            each(entry);
        }
    });
}

// Prepares sql, binds values to placeholders 1, 2 and so on, and passes the statement to readAll.
// Success is judged by the statement's error text once reading is done. A damaged file is set
// aside once and the read repeated.
bool HistoryConnection::readRows(const QString& sql, const QVariantList& values,
                                 const std::function<void(HistoryStatement&)>& readAll)
{
    for (bool retried = false;; retried = true) {
        if (!open())
            return false;
        sqlite3* db = handleOf(QSqlDatabase::database(name_, false));
        if (db == nullptr) {
            error_ = cannotRead(store_.path(), Phrase(QT_TRANSLATE_NOOP("Phrase", "no SQLite connection")));
            return false;
        }
        QString failed;
        int code = SQLITE_OK;
        {
            // The statement lives only in this block, so it is finalized before close() runs on a
            // retry.
            HistoryStatement rows(db, sql);
            for (qsizetype i = 0; rows.prepared() && i < values.size(); ++i)
                rows.bind(static_cast<int>(i + 1), values[i]);
            if (rows.prepared())
                readAll(rows);
            failed = rows.error();
            code = rows.code();
        }
        if (failed.isEmpty())
            return true;
        // A damaged file is set aside, as a write would, and the new one read.
        if (damaged(code) && !retried) {
            const QString opened = fileId_;
            close();
            store_.setAsideDamaged(opened);
            continue;
        }
        error_ = cannotRead(store_.path(), Phrase::plain(failed));
        return false;
    }
}

std::optional<HistoryEntry> HistoryConnection::find(qint64 id)
{
    // Cleared first, so that a caller can tell "no such id" (an empty result with no error) from a
    // failed read. readRows' result is not needed for this.
    error_ = Phrase();
    std::optional<HistoryEntry> found;
    readRows(QStringLiteral("SELECT ") + QLatin1String(kEntryColumns) + QLatin1String(kBlockColumns) +
                 QStringLiteral(" FROM entries WHERE id = ?"),
             {id}, [&found](HistoryStatement& row) {
                 found.reset();
                 if (row.next())
                     readEntry(row, true, found.emplace());
             });
    return found;
}

// Distinct non-empty servo names in sorted order. Unlike readRows, this does not retry on a
// damaged file.
std::optional<QStringList> HistoryConnection::servoNames()
{
    if (!open())
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(name_, false));
    if (!q.exec(QStringLiteral("SELECT DISTINCT servo_name FROM entries WHERE servo_name != '' ORDER BY servo_name"))) {
        error_ = cannotRead(store_.path(), Phrase::plain(q.lastError().text()));
        return std::nullopt;
    }
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

std::vector<HistoryEntry> HistoryConnection::takeInterrupted()
{
    std::vector<HistoryEntry> gone;
    // Selects started rows and keeps those that readEntry reports as Interrupted.
    const bool read = readRows(QStringLiteral("SELECT ") + QLatin1String(kEntryColumns) +
                                   QStringLiteral(" FROM entries WHERE state = ? ORDER BY id"),
                               {StateWord(EntryState::Started)}, [&gone](HistoryStatement& rows) {
                                   gone.clear();
                                   while (rows.next()) {
                                       HistoryEntry e;
                                       readEntry(rows, false, e);
                                       if (e.state == EntryState::Interrupted)
                                           gone.push_back(std::move(e));
                                   }
                               });
    if (!read)
        return {};
    // Marked one by one, each only if still started: of programs starting together, the one whose
    // mark changed the row tells it. One that cannot be marked (a read-only history) is told
    // anyway, and again at the next start.
    std::vector<HistoryEntry> taken;
    for (HistoryEntry& e : gone) {
        QSqlQuery mark(QSqlDatabase::database(name_, false));
        mark.prepare(QStringLiteral("UPDATE entries SET state = ? WHERE id = ? AND state = ?"));
        mark.addBindValue(StateWord(EntryState::Interrupted));
        mark.addBindValue(e.id);
        mark.addBindValue(StateWord(EntryState::Started));
        // The WHERE clause repeats state = Started, so if two programs mark the same row, the
        // second matches nothing and does not claim it.
        if (!mark.exec() || mark.numRowsAffected() == 1)
            taken.push_back(std::move(e));
    }
    return taken;
}

// Deletes every entry in one statement and keeps the file itself. On failure the SQLite text goes
// into error_.
bool HistoryConnection::forget()
{
    if (!open())
        return false;
    QSqlQuery q(QSqlDatabase::database(name_, false));
    if (!q.exec(QStringLiteral("DELETE FROM entries"))) {
        error_ = Phrase(QT_TRANSLATE_NOOP("Phrase", "the history %1 cannot be emptied: %2"),
                        {Phrase::plain(store_.path()), Phrase::plain(q.lastError().text())});
        return false;
    }
    return true;
}

std::optional<qint64> HistoryConnection::dataVersion()
{
    std::optional<qint64> version;
    if (!readRows(QStringLiteral("PRAGMA data_version"), {}, [&version](HistoryStatement& row) {
            if (row.next())
                version = row.integer(0);
        }))
        return std::nullopt;
    return version;
}
