/*
 * Shared helpers for the history's SQLite connections. processMark, ownMark and ownerRuns name a
 * process by its id and start time, so readEntry can tell a started entry whose program has ended.
 * Result codes are reduced to their primary code and sorted into busy, damaged and advice lines.
 * fileIdOf gives a file's device and inode, which identifies it across renames. The rest make
 * named connections, run statement lists, turn blocks, text and times into column values and back,
 * and fill an entry from a row.
 */
#include "history/HistorySql.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace history_sql {

namespace {

// A running process as its id and start time, so that a later process given the same id is not
// taken for it; empty when no process of that id runs.
QString processMark(qint64 pid)
{
    // Reads Linux's /proc/<pid>/stat; when it cannot be opened, the empty mark makes ownerRuns
    // report the process as gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces and parentheses itself; the start
    // time is the 22nd field of the line, the 20th after the name.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return {};
    // A process with id 1234 and start time 5678 gets the mark "1234:5678".
    return QStringLiteral("%1:%2").arg(pid).arg(QString::fromLatin1(fields.at(19)));
}

std::optional<FrontEnd> frontEndOfWord(const QString& word)
{
    // An unknown word gives nothing; readEntry then takes Window.
    for (FrontEnd f : {FrontEnd::Window, FrontEnd::Cli, FrontEnd::Batch})
        if (FrontEndWord(f) == word)
            return f;
    return std::nullopt;
}

} // namespace

QString lockedLine(const QString& path, int busyMs)
{
    // busyMs is shown in seconds: 5000 prints as 5 and 2500 as 2.5.
    return QStringLiteral("the history %1 stayed locked by another program for over %2 s; this operation was not "
                          "recorded: close that program or %3")
        .arg(path)
        .arg(busyMs / 1000.0)
        .arg(QLatin1String(kWhatToDo));
}

// Every piece of advice ends with kWhatToDo, so the user always has the way to stop recording.
QString adviceFor(int code)
{
    switch (code) {
    case SQLITE_FULL:
        return QStringLiteral("free some space on its disk or %1").arg(QLatin1String(kWhatToDo));
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        return QStringLiteral("make the file and its folder writable or %1").arg(QLatin1String(kWhatToDo));
    case SQLITE_IOERR:
        return QStringLiteral("check its disk or %1").arg(QLatin1String(kWhatToDo));
    default:
        return QLatin1String(kWhatToDo);
    }
}

// Uses stat, which follows links, so the id is that of the file actually opened. Two equal ids
// name the same file even after one path was renamed.
QString fileIdOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino);
}

QString companionsIdOf(const QString& path)
{
    // A missing companion leaves its side empty: with neither file present the result is just "/".
    return fileIdOf(path + QStringLiteral("-wal")) + QLatin1Char('/') + fileIdOf(path + QStringLiteral("-shm"));
}

const QString& ownMark()
{
    // Computed once, on first use, for the life of the process.
    static const QString mark = processMark(::getpid());
    return mark;
}

bool ownerRuns(const QString& owner)
{
    if (owner == ownMark())
        return true;
    // The id is the text before ':'. An empty or malformed owner gives 0 and counts as not
    // running, and a reused id fails because its start time differs.
    const qint64 pid = owner.section(QLatin1Char(':'), 0, 0).toLongLong();
    return pid > 0 && processMark(pid) == owner;
}

QString newConnectionName()
{
    // Atomic, so threads creating connections at the same moment still get distinct names, which
    // Qt requires for separate connections.
    static std::atomic<quint64> next{0};
    return QStringLiteral("servoprog-history-%1").arg(++next);
}

int primaryCode(const QSqlError& error)
{
    // Extended codes keep the primary code in the low byte: 517, SQLITE_BUSY_SNAPSHOT, gives 5,
    // SQLITE_BUSY. A native code that is not a number gives 0.
    return error.nativeErrorCode().toInt() & 0xff;
}

bool busy(const QSqlError& error)
{
    const int code = primaryCode(error);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool damaged(int code)
{
    // Only these two codes lead prepare to move the file aside.
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool damaged(const QSqlError& error)
{
    return damaged(primaryCode(error));
}

QSqlDatabase addConnection(const QString& name, const QString& path, int busyMs)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
    db.setDatabaseName(path);
    // SQLite waits up to busyMs for another connection's lock before failing with SQLITE_BUSY.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs));
    return db;
}

std::optional<QSqlError> execAll(const QSqlDatabase& db, const std::vector<const char*>& statements)
{
    // Stops at the first failure, so the statements after it are not run. An empty list returns no
    // error.
    for (const char* statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(statement)))
            return query.lastError();
    }
    return std::nullopt;
}

Database::Database(const QString& path, int busyMs)
    : name_(newConnectionName())
{
    // The handle returned here is dropped. db() looks the connection up again by name_.
    addConnection(name_, path, busyMs);
}

Database::~Database()
{
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
}

QVariant blockValue(const std::optional<ParamBlockBytes>& block)
{
    // A null QVariant of QByteArray type, which Qt SQL binds as a NULL in the column.
    if (!block)
        return QVariant(QMetaType(QMetaType::QByteArray));
    return QByteArray(reinterpret_cast<const char*>(block->data()), kParamBlockSize);
}

QVariant textValue(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QString timeText(const QDateTime& time)
{
    // For example, 12:00:00 UTC is stored with milliseconds and a Z, as 24 characters, the length
    // timeOfText reads by position.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// By its fixed positions: QDateTime::fromString would take most of the time of a long listing.
QDateTime timeOfText(const char* text, int length)
{
    constexpr int kLength = 24; // 2026-03-01T12:00:00.000Z
    // Any other length is read by QDateTime::fromString instead.
    if (length != kLength)
        return QDateTime::fromString(QString::fromLatin1(text, length), Qt::ISODateWithMs).toUTC();
    // Reads digits at fixed positions: "12" at position 11 gives 1*10+2 = 12 as the hour.
    const auto number = [text](int from, int digits) {
        int value = 0;
        for (int i = from; i < from + digits; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    return QDateTime(QDate(number(0, 4), number(5, 2), number(8, 2)),
                     QTime(number(11, 2), number(14, 2), number(17, 2), number(20, 3)), Qt::UTC);
}

void readEntry(HistoryStatement& row, bool withBlocks, HistoryEntry& e)
{
    // The indices follow kEntryColumns, 0 to 14, and the blocks are 15 to 17 only when
    // kBlockColumns was selected.
    e.id = row.integer(0);
    e.time = row.time(1);
    e.frontEnd = frontEndOfWord(row.text(2)).value_or(FrontEnd::Window);
    e.adapter = row.text(3);
    e.servo.family = FamilyOfNumber(row.integer(4));
    e.servo.name = row.text(5);
    e.servo.productionDate = row.text(6);
    e.servo.firmwareVersion = row.text(7);
    e.command = CommandFromWord(row.text(8)).value_or(HistoryCommand::Read);
    e.packageName = row.text(9);
    e.packageSha256 = row.text(10).toLatin1();
    e.ok = row.integer(11) != 0;
    e.line = row.text(12);
    e.state = StateFromWord(row.text(13)).value_or(EntryState::Completed);
    // Only the returned entry is marked interrupted. The row in the file keeps its started state.
    if (e.state == EntryState::Started && !ownerRuns(row.text(14)))
        e.state = EntryState::Interrupted;
    // Without blocks, before, after and sent keep whatever `e` held before.
    if (withBlocks) {
        e.before = row.block(15);
        e.after = row.block(16);
        e.sent = row.block(17);
    }
}

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // The type name check turns the handle of any driver other than SQLite's into nullptr.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace history_sql
