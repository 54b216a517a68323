#pragma once

// The history's SQL, shared by its schema, its trim and its connections' entries: connections and
// SQLite's result codes, the statements that list entries through SQLite's own interface, and
// values to columns and back. Only the history's own files include it.

#include "history/HistoryStore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

#include <sqlite3.h>

namespace history_sql {

// Qt SQL's driver for SQLite.
inline constexpr char kDriver[] = "QSQLITE";

// The columns readEntry reads, in its order; the blocks after them.
inline constexpr char kEntryColumns[] =
    "id, time_utc, front_end, adapter, family, servo_name, production_date, firmware_version, command, "
    "package_name, package_sha256, ok, status_line, state, owner";
inline constexpr char kBlockColumns[] = ", block_before, block_after, block_sent";

// What the user can always do about trouble with the history.
inline constexpr char kWhatToDo[] = "set SERVOPROG_HISTORY=off to stop recording";

// The trouble of a statement that waited `busyMs` for a file another program held.
QString lockedLine(const QString& path, int busyMs);
// What to do about a statement that failed with this SQLite result code.
QString adviceFor(int code);
// The device and inode of the file at `path`, as its identity while it may be renamed; empty
// when there is none.
QString fileIdOf(const QString& path);
// The device and inode of the history's -wal and -shm files at `path`.
QString companionsIdOf(const QString& path);
// This process as a started entry's owner: its id and start time.
const QString& ownMark();
// Whether the program that wrote a started entry is still running.
bool ownerRuns(const QString& owner);
// Connection names are unique in the process, for every thread and store.
QString newConnectionName();
// SQLite's primary result code, which Qt SQL gives as the error's native code.
int primaryCode(const QSqlError& error);
bool busy(const QSqlError& error);
bool damaged(int code);
bool damaged(const QSqlError& error);
// A connection to the history at `path`, not yet open, that waits for a busy file as long as a
// write may wait.
QSqlDatabase addConnection(const QString& name, const QString& path, int busyMs);

// A QSqlDatabase added under a name of its own and removed with this object.
class Database {
public:
    Database(const QString& path, int busyMs);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

// Runs each statement; the error of the first that fails.
std::optional<QSqlError> execAll(const QSqlDatabase& db, const std::vector<const char*>& statements);

// A block as a column's value: NULL for none.
QVariant blockValue(const std::optional<ParamBlockBytes>& block);
// Text columns hold no NULL: an empty text is bound as one.
QVariant textValue(const QString& text);
// A time as the history stores it.
QString timeText(const QDateTime& time);
// Reads the text timeText wrote.
QDateTime timeOfText(const char* text, int length);

// The SQLite handle under a connection of Qt SQL's SQLite driver.
sqlite3* handleOf(const QSqlDatabase& db);

} // namespace history_sql

// A prepared statement of SQLite's own interface, on a connection's handle: a listing of many
// entries reads its values straight from SQLite, since Qt SQL's conversion of every value to a
// QVariant took most of the time of a long listing.
class HistoryStatement {
public:
    HistoryStatement(sqlite3* db, const QString& sql)
        : db_(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }
    ~HistoryStatement() { sqlite3_finalize(statement_); }
    HistoryStatement(const HistoryStatement&) = delete;
    HistoryStatement& operator=(const HistoryStatement&) = delete;

    bool prepared() const { return statement_ != nullptr; }
    void bind(int index, const QVariant& value)
    {
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(statement_, index, value.toLongLong());
        } else {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(statement_, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
    }
    // The next row; false at the end, or on an error (then error() is not empty).
    bool next()
    {
        const int step = sqlite3_step(statement_);
        if (step != SQLITE_ROW && step != SQLITE_DONE) {
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
            code_ = step & 0xff;
        }
        return step == SQLITE_ROW;
    }
    // The primary result code of the error, where there was one.
    int code() const { return statement_ == nullptr ? sqlite3_errcode(db_) & 0xff : code_; }
    qint64 integer(int column) const { return sqlite3_column_int64(statement_, column); }
    QDateTime time(int column) const
    {
        return history_sql::timeOfText(reinterpret_cast<const char*>(sqlite3_column_text(statement_, column)),
                          sqlite3_column_bytes(statement_, column));
    }
    // A column's text; the same text as in the row before is shared with it, since the entries of
    // a listing mostly repeat their adapter, servo and line.
    QString text(int column)
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        const QByteArrayView now(bytes, sqlite3_column_bytes(statement_, column));
        if (static_cast<std::size_t>(column) >= last_.size())
            last_.resize(static_cast<std::size_t>(column) + 1);
        auto& [lastBytes, lastText] = last_[static_cast<std::size_t>(column)];
        if (lastBytes != now) {
            lastBytes = now.toByteArray();
            lastText = QString::fromUtf8(now);
        }
        return lastText;
    }
    std::optional<ParamBlockBytes> block(int column) const
    {
        if (sqlite3_column_type(statement_, column) != SQLITE_BLOB || sqlite3_column_bytes(statement_, column) != kParamBlockSize)
            return std::nullopt;
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
        ParamBlockBytes block{};
        std::copy(bytes, bytes + kParamBlockSize, block.begin());
        return block;
    }
    QString error() const { return !error_.isEmpty() || statement_ != nullptr ? error_ : QString::fromUtf8(sqlite3_errmsg(db_)); }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    QString error_;
    int code_ = SQLITE_OK;
    std::vector<std::pair<QByteArray, QString>> last_;
};


namespace history_sql {

// Fills an entry in place from a row of kEntryColumns (and kBlockColumns with `withBlocks`): a
// listing of many holds them in a vector that is not to be copied into.
void readEntry(HistoryStatement& row, bool withBlocks, HistoryEntry& e);

} // namespace history_sql
