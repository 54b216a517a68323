#include "history/HistoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <utility>

#include <sqlite3.h>

namespace {

constexpr char kFileName[] = "history.sqlite";
// An insert now and then starts a removal of old entries, so that a full history costs no
// command more than one insert.
constexpr int kTrimEvery = 256;
// Old entries go in chunks, so that a long removal never holds the writers off for long.
constexpr int kTrimChunk = 5000;

const char kEntryColumns[] =
    "id, time_utc, front_end, adapter, family, servo_name, production_date, firmware_version, command, "
    "package_name, package_sha256, ok, status_line";

const char kWhatToDo[] = "set SERVOPROG_HISTORY=off to stop recording";

QString lockedLine(const QString& path)
{
    return QStringLiteral("the history %1 stayed locked by another program for over %2 s; this operation was not "
                          "recorded: close that program or %3")
        .arg(path)
        .arg(kHistoryBusyMs / 1000)
        .arg(QLatin1String(kWhatToDo));
}

// Qt SQL's driver for SQLite.
constexpr char kDriver[] = "QSQLITE";

// Connection names are unique in the process, for every thread and store.
QString newConnectionName()
{
    static std::atomic<quint64> next{0};
    return QStringLiteral("servoprog-history-%1").arg(++next);
}

// SQLite's primary result code, which Qt SQL gives as the error's native code.
int primaryCode(const QSqlError& error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

bool busy(const QSqlError& error)
{
    const int code = primaryCode(error);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool damaged(const QSqlError& error)
{
    const int code = primaryCode(error);
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// A connection to the history at `path`, not yet open, that waits for a busy file as long as a
// write may wait.
QSqlDatabase addConnection(const QString& name, const QString& path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kHistoryBusyMs));
    return db;
}

// A QSqlDatabase added under a name of its own and removed with this object.
class Database {
public:
    explicit Database(const QString& path)
        : name_(newConnectionName())
    {
        addConnection(name_, path);
    }
    ~Database()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

// Runs each statement; the error of the first that fails.
std::optional<QSqlError> execAll(const QSqlDatabase& db, const std::vector<const char*>& statements)
{
    for (const char* statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(statement)))
            return query.lastError();
    }
    return std::nullopt;
}

// The schema, one step per version: step n turns version n-1 into version n.
const std::vector<std::vector<const char*>>& migrations()
{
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
    };
    return steps;
}

Family familyOfNumber(int number)
{
    for (Family f : {Family::Full850, Family::Compact855, Family::Legacy760})
        if (FamilyNumber(f) == number)
            return f;
    return Family::None;
}

QVariant blockValue(const std::optional<ParamBlockBytes>& block)
{
    if (!block)
        return QVariant(QMetaType(QMetaType::QByteArray));
    return QByteArray(reinterpret_cast<const char*>(block->data()), kParamBlockSize);
}

// Text columns hold no NULL: an empty text is bound as one.
QVariant textValue(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QString timeText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Reads the text timeText wrote, by its fixed positions: QDateTime::fromString would take most
// of the time of a long listing.
QDateTime timeOfText(const char* text, int length)
{
    constexpr int kLength = 24; // 2026-03-01T12:00:00.000Z
    if (length != kLength)
        return QDateTime::fromString(QString::fromLatin1(text, length), Qt::ISODateWithMs).toUTC();
    const auto number = [text](int from, int digits) {
        int value = 0;
        for (int i = from; i < from + digits; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    return QDateTime(QDate(number(0, 4), number(5, 2), number(8, 2)),
                     QTime(number(11, 2), number(14, 2), number(17, 2), number(20, 3)), Qt::UTC);
}

std::optional<FrontEnd> frontEndOfWord(const QString& word)
{
    for (FrontEnd f : {FrontEnd::Window, FrontEnd::Cli, FrontEnd::Batch})
        if (FrontEndWord(f) == word)
            return f;
    return std::nullopt;
}

// A prepared statement of SQLite's own interface, on a connection's handle: a listing of many
// entries reads its values straight from SQLite, since Qt SQL's conversion of every value to a
// QVariant took most of the time of a long listing.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql)
        : db_(db)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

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
        if (step != SQLITE_ROW && step != SQLITE_DONE)
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
        return step == SQLITE_ROW;
    }
    qint64 integer(int column) const { return sqlite3_column_int64(statement_, column); }
    QDateTime time(int column) const
    {
        return timeOfText(reinterpret_cast<const char*>(sqlite3_column_text(statement_, column)),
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
    std::vector<std::pair<QByteArray, QString>> last_;
};

// Fills an entry in place: a listing of many holds them in a vector that is not to be copied into.
void readEntry(Statement& row, bool withBlocks, HistoryEntry& e)
{
    e.id = row.integer(0);
    e.time = row.time(1);
    e.frontEnd = frontEndOfWord(row.text(2)).value_or(FrontEnd::Window);
    e.adapter = row.text(3);
    e.servo.family = familyOfNumber(static_cast<int>(row.integer(4)));
    e.servo.name = row.text(5);
    e.servo.productionDate = row.text(6);
    e.servo.firmwareVersion = row.text(7);
    e.command = CommandFromWord(row.text(8)).value_or(HistoryCommand::Read);
    e.packageName = row.text(9);
    e.packageSha256 = row.text(10).toLatin1();
    e.ok = row.integer(11) != 0;
    e.line = row.text(12);
    if (withBlocks) {
        e.before = row.block(13);
        e.after = row.block(14);
    }
}

// The SQLite handle under a connection of Qt SQL's SQLite driver.
sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace

QString CommandWord(HistoryCommand command)
{
    return CommandWords().at(static_cast<int>(command));
}

QStringList CommandWords()
{
    // Made once: a listing looks a word up for every entry.
    static const QStringList words{QStringLiteral("read"),  QStringLiteral("write"),   QStringLiteral("default"),
                                   QStringLiteral("flash"), QStringLiteral("program"), QStringLiteral("restore")};
    return words;
}

std::optional<HistoryCommand> CommandFromWord(const QString& word)
{
    const qsizetype i = CommandWords().indexOf(word);
    if (i < 0)
        return std::nullopt;
    return static_cast<HistoryCommand>(i);
}

QString TimeWord(const QDateTime& time)
{
    // Written digit by digit: a listing prints one for every entry, and QDateTime::toString or a
    // formatted print would take much of its time.
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    char text[] = "0000-00-00T00:00:00Z";
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, d.year(), 4);
    put(5, d.month(), 2);
    put(8, d.day(), 2);
    put(11, t.hour(), 2);
    put(14, t.minute(), 2);
    put(17, t.second(), 2);
    return QString::fromLatin1(text, sizeof text - 1);
}

QString FrontEndWord(FrontEnd frontEnd)
{
    switch (frontEnd) {
    case FrontEnd::Window:
        return QStringLiteral("window");
    case FrontEnd::Cli:
        return QStringLiteral("cli");
    case FrontEnd::Batch:
        return QStringLiteral("batch");
    }
    return {};
}

bool HistoryWantedByEnvironment(QString* error)
{
    const QString value = qEnvironmentVariable(kHistoryVariable).trimmed().toLower();
    if (value.isEmpty() || value == QLatin1String("on"))
        return true;
    if (value == QLatin1String("off"))
        return false;
    if (error != nullptr)
        *error = QStringLiteral("%1 must be on or off").arg(QLatin1String(kHistoryVariable));
    return false;
}

QString HistoryStore::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') +
           QLatin1String(kFileName);
}

HistoryStore::HistoryStore(QString path, int keep, QObject* parent)
    : QObject(parent)
    , path_(std::move(path))
    , keep_(keep)
{
    // Qt looks for its SQL drivers once per process, on the thread that first asks, and leaves that
    // thread state of its own. In the Windows build that state can be freed wrongly when a short-lived
    // thread ends (a batch's worker, the trim), which crashed the thread and hung the program's exit.
    // So the thread that makes the store asks, and the threads that record never do.
    QSqlDatabase::isDriverAvailable(QLatin1String(kDriver));
}

HistoryStore::~HistoryStore()
{
    waitForTrim();
}

void HistoryStore::reportTrouble(const QString& line)
{
    if (!told_.exchange(true))
        emit troubleReported(line);
}

bool HistoryStore::ensurePrepared(QString& why)
{
    QMutexLocker lock(&prepareMutex_);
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
    if (!QDir().mkpath(file.absolutePath())) {
        unusable_ = why = QStringLiteral("the history cannot be kept: the folder %1 cannot be made; make it writable or %2")
                              .arg(file.absolutePath(), QLatin1String(kWhatToDo));
        return false;
    }
    // The schema is read and brought up to date; a file SQLite does not take for a database is
    // moved aside once and a new one begun.
    for (bool movedAside = false;;) {
        Database database(path_);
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
            version = QSqlQuery();
            tables = QSqlQuery();
            db.close();
            const QString aside =
                path_ + QStringLiteral(".damaged-") +
                QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            for (const char* suffix : {"", "-wal", "-shm"}) {
                if (QFile::exists(path_ + QLatin1String(suffix)))
                    QFile::rename(path_ + QLatin1String(suffix), aside + QLatin1String(suffix));
            }
            if (QFile::exists(path_)) {
                unusable_ = why = QStringLiteral("the history %1 is damaged and cannot be moved aside; move it away by "
                                                 "hand or %2")
                                      .arg(path_, QLatin1String(kWhatToDo));
                return false;
            }
            reportTrouble(QStringLiteral("the history %1 was damaged: it was moved to %2 and a new history was begun")
                              .arg(path_, aside));
            movedAside = true;
            continue;
        }
        if (error && busy(*error)) {
            why = lockedLine(path_);
            return false;
        }
        if (error) {
            unusable_ = why = QStringLiteral("the history %1 cannot be opened: %2; make it writable or %3")
                                  .arg(path_, error->text(), QLatin1String(kWhatToDo));
            return false;
        }
        version.next();
        int current = version.value(0).toInt();
        // The journal mode changes only with no statement under way.
        version.finish();
        tables.finish();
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
                again = QSqlQuery();
                for (int step = current; step < kHistorySchemaVersion && !failed; ++step)
                    failed = execAll(db, migrations().at(static_cast<std::size_t>(step)));
                QSqlQuery setVersion(db);
                if (!failed && !setVersion.exec(QStringLiteral("PRAGMA user_version = %1").arg(kHistorySchemaVersion)))
                    failed = setVersion.lastError();
            }
            if (failed) {
                execAll(db, {"ROLLBACK"});
                if (busy(*failed)) {
                    why = lockedLine(path_);
                    return false;
                }
                unusable_ = why = QStringLiteral("the history %1 cannot be set up: %2; make it writable or %3")
                                      .arg(path_, failed->text(), QLatin1String(kWhatToDo));
                return false;
            }
            if (const std::optional<QSqlError> commit = execAll(db, {"COMMIT"})) {
                execAll(db, {"ROLLBACK"});
                why = QStringLiteral("the history %1 cannot be set up: %2; make it writable or %3")
                          .arg(path_, commit->text(), QLatin1String(kWhatToDo));
                return false;
            }
            current = kHistorySchemaVersion;
        }
        break;
    }
    startTrim();
    return true;
}

void HistoryStore::entryAdded()
{
    if (added_.fetch_add(1) % kTrimEvery == kTrimEvery - 1)
        startTrim();
}

void HistoryStore::startTrim()
{
    std::lock_guard lock(trimMutex_);
    if (trimming_)
        return;
    if (trimThread_.joinable())
        trimThread_.join();
    trimming_ = true;
    trimThread_ = std::thread([this] {
        trim();
        trimming_ = false;
    });
}

void HistoryStore::waitForTrim()
{
    std::lock_guard lock(trimMutex_);
    if (trimThread_.joinable())
        trimThread_.join();
}

void HistoryStore::trim()
{
    Database database(path_);
    QSqlDatabase db = database.db();
    if (!db.open())
        return;
    // Counted through the servo index, which is far smaller than the table with its blocks; the
    // newest entry to go is then found from the oldest end.
    QSqlQuery count(db);
    if (!count.exec(QStringLiteral("SELECT count(*) FROM entries")) || !count.next())
        return;
    const qint64 excess = count.value(0).toLongLong() - keep_;
    count = QSqlQuery();
    if (excess <= 0)
        return;
    QSqlQuery newestGone(db);
    newestGone.prepare(QStringLiteral("SELECT id FROM entries ORDER BY id LIMIT 1 OFFSET ?"));
    newestGone.addBindValue(excess - 1);
    if (!newestGone.exec() || !newestGone.next())
        return;
    const qint64 last = newestGone.value(0).toLongLong();
    newestGone = QSqlQuery();
    // A removal that fails (the file busy for long) is left to the next one.
    for (;;) {
        QSqlQuery remove(db);
        remove.prepare(QStringLiteral(
            "DELETE FROM entries WHERE id IN (SELECT id FROM entries WHERE id <= ? ORDER BY id LIMIT ?)"));
        remove.addBindValue(last);
        remove.addBindValue(kTrimChunk);
        if (!remove.exec() || remove.numRowsAffected() < kTrimChunk)
            return;
    }
}

HistoryConnection::HistoryConnection(HistoryStore& store)
    : store_(store)
    , name_(newConnectionName())
{
}

HistoryConnection::~HistoryConnection()
{
    if (!opened_)
        return;
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
}

bool HistoryConnection::open()
{
    if (opened_)
        return true;
    if (!store_.ensurePrepared(error_))
        return false;
    QSqlDatabase db = addConnection(name_, store_.path());
    opened_ = true;
    if (!db.open()) {
        error_ = QStringLiteral("the history %1 cannot be opened: %2").arg(store_.path(), db.lastError().text());
        return false;
    }
    // The history may lose its last entries to a power cut, never to a crash of the program; so
    // a write does not wait for the disk.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return true;
}

bool HistoryConnection::add(HistoryEntry& entry)
{
    if (!open()) {
        store_.reportTrouble(error_);
        return false;
    }
    QSqlQuery q(QSqlDatabase::database(name_, false));
    q.prepare(QStringLiteral(
        "INSERT INTO entries (time_utc, front_end, adapter, family, servo_name, production_date, firmware_version, "
        "command, block_before, block_after, package_name, package_sha256, ok, status_line) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariant& value :
         {textValue(timeText(entry.time)), textValue(FrontEndWord(entry.frontEnd)), textValue(entry.adapter),
          QVariant(FamilyNumber(entry.servo.family)), textValue(entry.servo.name), textValue(entry.servo.productionDate),
          textValue(entry.servo.firmwareVersion), textValue(CommandWord(entry.command)), blockValue(entry.before),
          blockValue(entry.after), textValue(entry.packageName), textValue(QString::fromLatin1(entry.packageSha256)),
          QVariant(entry.ok ? 1 : 0), textValue(entry.line)})
        q.addBindValue(value);
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        error_ = busy(error) ? lockedLine(store_.path())
                             : QStringLiteral("this operation could not be recorded in the history %1: %2; free some space, "
                                      "make the file writable or %3")
                           .arg(store_.path(), error.text(), QLatin1String(kWhatToDo));
        store_.reportTrouble(error_);
        return false;
    }
    entry.id = q.lastInsertId().toLongLong();
    store_.entryAdded();
    emit store_.entryRecorded();
    return true;
}

std::optional<std::vector<HistoryEntry>> HistoryConnection::list(const HistoryFilter& filter, bool withBlocks)
{
    if (!open())
        return std::nullopt;
    QString sql = QStringLiteral("SELECT ") + QLatin1String(kEntryColumns) +
                  (withBlocks ? QStringLiteral(", block_before, block_after") : QString()) +
                  QStringLiteral(" FROM entries WHERE 1");
    QVariantList values;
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
    sql += QStringLiteral(" ORDER BY id DESC");
    if (filter.limit > 0) {
        sql += QStringLiteral(" LIMIT ?");
        values << filter.limit;
    }
    sqlite3* db = handleOf(QSqlDatabase::database(name_, false));
    if (db == nullptr) {
        error_ = QStringLiteral("the history %1 cannot be read: no SQLite connection").arg(store_.path());
        return std::nullopt;
    }
    Statement rows(db, sql);
    for (qsizetype i = 0; rows.prepared() && i < values.size(); ++i)
        rows.bind(static_cast<int>(i + 1), values[i]);
    std::vector<HistoryEntry> entries;
    // A long listing would otherwise copy its entries over and over as the vector grows.
    entries.reserve(static_cast<std::size_t>(filter.limit > 0 ? std::min(filter.limit, kHistoryKeep) : 0));
    while (rows.prepared() && rows.next())
        readEntry(rows, withBlocks, entries.emplace_back());
    if (!rows.error().isEmpty()) {
        error_ = QStringLiteral("the history %1 cannot be read: %2").arg(store_.path(), rows.error());
        return std::nullopt;
    }
    return entries;
}

std::optional<HistoryEntry> HistoryConnection::find(qint64 id)
{
    error_.clear();
    if (!open())
        return std::nullopt;
    sqlite3* db = handleOf(QSqlDatabase::database(name_, false));
    if (db == nullptr) {
        error_ = QStringLiteral("the history %1 cannot be read: no SQLite connection").arg(store_.path());
        return std::nullopt;
    }
    Statement row(db, QStringLiteral("SELECT ") + QLatin1String(kEntryColumns) +
                          QStringLiteral(", block_before, block_after FROM entries WHERE id = ?"));
    if (row.prepared())
        row.bind(1, id);
    if (row.prepared() && row.next()) {
        HistoryEntry entry;
        readEntry(row, true, entry);
        return entry;
    }
    if (!row.error().isEmpty())
        error_ = QStringLiteral("the history %1 cannot be read: %2").arg(store_.path(), row.error());
    return std::nullopt;
}

std::optional<QStringList> HistoryConnection::servoNames()
{
    if (!open())
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(name_, false));
    if (!q.exec(QStringLiteral("SELECT DISTINCT servo_name FROM entries WHERE servo_name != '' ORDER BY servo_name"))) {
        error_ = QStringLiteral("the history %1 cannot be read: %2").arg(store_.path(), q.lastError().text());
        return std::nullopt;
    }
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

bool HistoryConnection::forget()
{
    if (!open())
        return false;
    QSqlQuery q(QSqlDatabase::database(name_, false));
    if (!q.exec(QStringLiteral("DELETE FROM entries"))) {
        error_ = QStringLiteral("the history %1 cannot be emptied: %2").arg(store_.path(), q.lastError().text());
        return false;
    }
    return true;
}
