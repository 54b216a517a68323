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
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kFileName[] = "history.sqlite";
// An insert now and then starts a removal of old entries, so that a full history costs no
// command more than one insert.
constexpr int kTrimEvery = 256;
// Old entries go in chunks, so that a long removal never holds the writers off for long.
constexpr int kTrimChunk = 5000;

const char kEntryColumns[] =
    "id, time_utc, front_end, adapter, family, servo_name, production_date, firmware_version, command, "
    "package_name, package_sha256, ok, status_line, state, owner";
const char kBlockColumns[] = ", block_before, block_after, block_sent";

const char kWhatToDo[] = "set SERVOPROG_HISTORY=off to stop recording";

QString lockedLine(const QString& path, int busyMs)
{
    return QStringLiteral("the history %1 stayed locked by another program for over %2 s; this operation was not "
                          "recorded: close that program or %3")
        .arg(path)
        .arg(busyMs / 1000.0)
        .arg(QLatin1String(kWhatToDo));
}

// What to do about a statement that failed with this SQLite result code.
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

// The device and inode of the file at `path`, as its identity while it may be renamed; empty
// when there is none.
QString fileIdOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino);
}

// The device and inode of the history's -wal and -shm files at `path`.
QString companionsIdOf(const QString& path)
{
    return fileIdOf(path + QStringLiteral("-wal")) + QLatin1Char('/') + fileIdOf(path + QStringLiteral("-shm"));
}

// A running process as its id and start time, so that a later process given the same id is not
// taken for it; empty when no process of that id runs.
QString processMark(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces and parentheses itself; the start
    // time is the 22nd field of the line, the 20th after the name.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return {};
    return QStringLiteral("%1:%2").arg(pid).arg(QString::fromLatin1(fields.at(19)));
}

const QString& ownMark()
{
    static const QString mark = processMark(::getpid());
    return mark;
}

// Whether the program that wrote a started entry is still running.
bool ownerRuns(const QString& owner)
{
    if (owner == ownMark())
        return true;
    const qint64 pid = owner.section(QLatin1Char(':'), 0, 0).toLongLong();
    return pid > 0 && processMark(pid) == owner;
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

bool damaged(int code)
{
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool damaged(const QSqlError& error)
{
    return damaged(primaryCode(error));
}

// A connection to the history at `path`, not yet open, that waits for a busy file as long as a
// write may wait.
QSqlDatabase addConnection(const QString& name, const QString& path, int busyMs)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs));
    return db;
}

// A QSqlDatabase added under a name of its own and removed with this object.
class Database {
public:
    Database(const QString& path, int busyMs)
        : name_(newConnectionName())
    {
        addConnection(name_, path, busyMs);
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
        // The journal: entries written before the change, and completed after it.
        {"ALTER TABLE entries ADD COLUMN state TEXT NOT NULL DEFAULT 'completed'",
         "ALTER TABLE entries ADD COLUMN owner TEXT NOT NULL DEFAULT ''",
         "ALTER TABLE entries ADD COLUMN block_sent BLOB",
         "CREATE INDEX entries_started ON entries (id) WHERE state = 'started'"},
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

} // namespace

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
    int code_ = SQLITE_OK;
    std::vector<std::pair<QByteArray, QString>> last_;
};

namespace {

// Fills an entry in place: a listing of many holds them in a vector that is not to be copied into.
void readEntry(HistoryStatement& row, bool withBlocks, HistoryEntry& e)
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
    e.state = StateFromWord(row.text(13)).value_or(EntryState::Completed);
    if (e.state == EntryState::Started && !ownerRuns(row.text(14)))
        e.state = EntryState::Interrupted;
    if (withBlocks) {
        e.before = row.block(15);
        e.after = row.block(16);
        e.sent = row.block(17);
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

QString StateWord(EntryState state)
{
    switch (state) {
    case EntryState::Started:
        return QStringLiteral("started");
    case EntryState::Completed:
        return QStringLiteral("completed");
    case EntryState::Interrupted:
        return QStringLiteral("interrupted");
    }
    return {};
}

std::optional<EntryState> StateFromWord(const QString& word)
{
    for (EntryState s : {EntryState::Started, EntryState::Completed, EntryState::Interrupted})
        if (StateWord(s) == word)
            return s;
    return std::nullopt;
}

QString InterruptedLine(HistoryCommand command)
{
    return command == HistoryCommand::Flash ? QStringLiteral("interrupted: flash the servo again")
                                            : QStringLiteral("interrupted: the servo may hold either settings");
}

QString InterruptedNotice(const HistoryEntry& entry)
{
    return QStringLiteral("history entry %1 was %2").arg(entry.id).arg(InterruptedLine(entry.command));
}

QString ResultWord(const HistoryEntry& entry)
{
    switch (entry.state) {
    case EntryState::Started:
        return QStringLiteral("started");
    case EntryState::Interrupted:
        return InterruptedLine(entry.command);
    case EntryState::Completed:
        break;
    }
    return entry.ok ? QStringLiteral("ok") : QStringLiteral("failed");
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
    {
        QMutexLocker lock(&troubleMutex_);
        lastTrouble_ = line;
    }
    if (!told_.exchange(true))
        emit troubleReported(line);
}

QString HistoryStore::lastTrouble() const
{
    QMutexLocker lock(&troubleMutex_);
    return lastTrouble_;
}

void HistoryStore::entryWritten()
{
    // Trouble met after this is news again.
    told_ = false;
    entryAdded();
}

bool HistoryStore::safePlace(QString& why) const
{
    const QString folder = QFileInfo(path_).absolutePath();
    const uid_t user = ::geteuid();
    for (const QString& place : {folder, path_, path_ + QStringLiteral("-wal"), path_ + QStringLiteral("-shm")}) {
        struct stat status {};
        if (::lstat(QFile::encodeName(place).constData(), &status) != 0)
            continue;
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

void HistoryStore::setAsideDamaged(const QString& opened)
{
    QMutexLocker lock(&prepareMutex_);
    if (fileIdOf(path_) != opened)
        return;
    QString why;
    if (moveAside(why))
        prepared_ = false;
    else
        unusable_ = why;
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
                    why = lockedLine(path_, busyMs_);
                    return false;
                }
                unusable_ = why = QStringLiteral("the history %1 cannot be set up: %2; %3")
                                      .arg(path_, failed->text(), adviceFor(primaryCode(*failed)));
                return false;
            }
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
    Database database(path_, busyMs_);
    QSqlDatabase db = database.db();
    if (!db.open())
        return;
    // Counted first through the servo index, which is far smaller than the table with its blocks,
    // so that a history not over-full costs no walk over its entries.
    QSqlQuery count(db);
    if (!count.exec(QStringLiteral("SELECT count(*) FROM entries")) || !count.next() ||
        count.value(0).toLongLong() <= keep_)
        return;
    count = QSqlQuery();
    // Each chunk finds the newest entry to keep inside its own statement, so that whatever other
    // programs add or remove meanwhile, the newest `keep` stay. A chunk that fails (the file busy
    // for long) is left to the next removal.
    for (;;) {
        QSqlQuery remove(db);
        remove.prepare(QStringLiteral(
            "DELETE FROM entries WHERE id IN (SELECT id FROM entries WHERE id < (SELECT id FROM entries ORDER BY id "
            "DESC LIMIT 1 OFFSET ?) ORDER BY id LIMIT ?)"));
        remove.addBindValue(keep_ - 1);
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
    close();
}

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
    opened_ = true;
    if (!db.open()) {
        error_ = QStringLiteral("the history %1 cannot be opened: %2; %3")
                     .arg(store_.path(), db.lastError().text(), adviceFor(primaryCode(db.lastError())));
        return false;
    }
    fileId_ = fileIdOf(store_.path());
    // A read opens the companions, which are then this connection's until it closes.
    QSqlQuery(db).exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    companionsId_ = companionsIdOf(store_.path());
    // The history may lose its last entries to a power cut, never to a crash of the program; so
    // a write does not wait for the disk.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    if (const int pages = store_.pageLimit_.load(); pages > 0)
        QSqlQuery(db).exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    return true;
}

bool HistoryConnection::writeEntry(const std::function<bool(QSqlDatabase&, QSqlError&)>& statement, const QString& what)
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
            error_ = QStringLiteral("the files %1-wal and %1-shm of the history were removed while servoprog wrote to "
                                    "it: this operation and those recorded by this program since they were removed "
                                    "are not kept; leave the history's files alone while servoprog runs or %2")
                         .arg(store_.path(), QLatin1String(kWhatToDo));
            store_.reportTrouble(error_);
            return false;
        }
        if (done) {
            store_.entryWritten();
            emit store_.entryRecorded();
            return true;
        }
        if (damaged(error) && !retried) {
            const QString opened = fileId_;
            close();
            store_.setAsideDamaged(opened);
            continue;
        }
        error_ = busy(error) ? lockedLine(store_.path(), store_.busyMs())
                             : QStringLiteral("%1 could not be recorded in the history %2: %3; %4")
                                   .arg(what, store_.path(), error.text(), adviceFor(primaryCode(error)));
        store_.reportTrouble(error_);
        return false;
    }
}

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
        QStringLiteral("this operation"));
}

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
            lost = q.numRowsAffected() == 0;
            return true;
        },
        QStringLiteral("the end of this operation"));
    return written && (!lost || add(entry));
}

namespace {

// The query of a listing, with the values it binds.
QString entriesQuery(const HistoryFilter& filter, bool withBlocks, HistoryConnection::Order order, QVariantList& values)
{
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

std::optional<std::vector<HistoryEntry>> HistoryConnection::list(const HistoryFilter& filter, bool withBlocks)
{
    if (!open())
        return std::nullopt;
    QVariantList values;
    const QString sql = entriesQuery(filter, withBlocks, Order::NewestFirst, values);
    std::vector<HistoryEntry> entries;
    const bool read = readRows(sql, values, [&entries, &filter, withBlocks](HistoryStatement& rows) {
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
        HistoryEntry entry;
        while (rows.next()) {
            entry = HistoryEntry();
            readEntry(rows, withBlocks, entry);
            each(entry);
        }
    });
}

bool HistoryConnection::readRows(const QString& sql, const QVariantList& values,
                                 const std::function<void(HistoryStatement&)>& readAll)
{
    for (bool retried = false;; retried = true) {
        if (!open())
            return false;
        sqlite3* db = handleOf(QSqlDatabase::database(name_, false));
        if (db == nullptr) {
            error_ = QStringLiteral("the history %1 cannot be read: no SQLite connection").arg(store_.path());
            return false;
        }
        QString failed;
        int code = SQLITE_OK;
        {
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
        error_ = QStringLiteral("the history %1 cannot be read: %2").arg(store_.path(), failed);
        return false;
    }
}

std::optional<HistoryEntry> HistoryConnection::find(qint64 id)
{
    error_.clear();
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

std::vector<HistoryEntry> HistoryConnection::takeInterrupted()
{
    std::vector<HistoryEntry> gone;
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
        if (!mark.exec() || mark.numRowsAffected() == 1)
            taken.push_back(std::move(e));
    }
    return taken;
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
