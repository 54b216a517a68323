#include "history/HistorySql.h"

#include <QSqlQuery>
#include <QStandardPaths>

#include <utility>

using namespace history_sql;

namespace {

constexpr char kFileName[] = "history.sqlite";
// An insert now and then starts a removal of old entries, so that a full history costs no
// command more than one insert.
constexpr int kTrimEvery = 256;
// Old entries go in chunks, so that a long removal never holds the writers off for long.
constexpr int kTrimChunk = 5000;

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
