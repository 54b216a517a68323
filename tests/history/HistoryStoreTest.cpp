// The history file itself: its schema and migrations, trouble told once, the removal of old
// entries and many writers at once. Real SQLite files in temporary folders throughout.
#include "history/HistoryStore.h"
#include "tests/support/HistoryFiles.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// A message's arguments go in as they are, nested ones said in the same language: a path may hold
// "%1" or "%2" of its own.
TEST(Phrase, FillsEachMarkerOnceWithItsArgument)
{
    const Phrase why("%1 could not be recorded in the history %2: %3; %4",
                     {Phrase("this operation"), Phrase::plain(QStringLiteral("/tmp/%2 and %1")),
                      Phrase::plain(QStringLiteral("disk full")), Phrase("free some space or %1", {Phrase("stop")})});
    EXPECT_EQ(why.english(), QStringLiteral("this operation could not be recorded in the history /tmp/%2 and %1: "
                                            "disk full; free some space or stop"));
    EXPECT_EQ(Phrase("%1%% of %3", {Phrase::plain(QStringLiteral("5"))}).english(), QStringLiteral("5%% of %3"));
    EXPECT_TRUE(Phrase().isEmpty());
}

const QDateTime kNoon = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());

// One answer of an SQL statement on the file at `path`, read as another program would.
QString ask(const QString& path, const QString& sql)
{
    static int next = 0;
    const QString name = QStringLiteral("ask-%1").arg(++next);
    QString answer;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open() && q.exec(sql) && q.next())
            answer = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(name);
    return answer;
}

// Every trouble line a store told, and the same trouble as told to a front end that translates it.
struct Told {
    explicit Told(HistoryStore& store)
    {
        QObject::connect(&store, &HistoryStore::troubleReported, [this](const QString& line) { lines << line; });
        QObject::connect(&store, &HistoryStore::troubleFound, [this](const Phrase& why) { phrased << why.english(); });
    }
    QStringList lines;
    QStringList phrased;
};

TEST(HistoryStore, NewAndFirstSchemaFilesEndAtTheCurrentSchema)
{
    struct Row {
        const char* name;
        const char* startFrom; // a file copied in first, or none
        std::vector<QString> servosBefore; // the entries kept from it, newest first
    };
    const Row rows[] = {
        {"a new file", nullptr, {}},
        {"a version-1 file", SERVOPROG_HISTORY_V1, {QStringLiteral("SP 850"), QStringLiteral("SP 850")}},
        {"a version-2 file", SERVOPROG_HISTORY_V2, {QStringLiteral("SP 850"), QStringLiteral("SP 850")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data/history.sqlite"));
        if (row.startFrom != nullptr) {
            QDir().mkpath(dir.filePath(QStringLiteral("data")));
            ASSERT_TRUE(QFile::copy(QString::fromLatin1(row.startFrom), path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        HistoryStore store(path);
        Told told(store);
        HistoryConnection connection(store);
        HistoryEntry added = SampleEntry(QStringLiteral("SP 855"), HistoryCommand::Flash, kNoon);
        added.packageName = QStringLiteral("new.sfw");
        added.packageSha256 = QByteArray(64, 'a');
        ASSERT_TRUE(connection.add(added)) << connection.error().toStdString();

        EXPECT_EQ(ask(path, QStringLiteral("PRAGMA user_version")), QString::number(kHistorySchemaVersion));
        EXPECT_EQ(ask(path, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
        EXPECT_EQ(ask(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = "
                                           "'entries_by_servo'")),
                  QStringLiteral("entries_by_servo"));
        const std::optional<std::vector<HistoryEntry>> entries = connection.list({}, true);
        ASSERT_TRUE(entries.has_value());
        ASSERT_EQ(entries->size(), row.servosBefore.size() + 1);
        const HistoryEntry& newest = entries->front();
        EXPECT_EQ(newest.id, added.id);
        EXPECT_EQ(newest.servo.name, QStringLiteral("SP 855"));
        EXPECT_EQ(newest.packageSha256, added.packageSha256);
        EXPECT_EQ(newest.before, added.before);
        EXPECT_FALSE(newest.after.has_value());
        EXPECT_EQ(newest.time, kNoon);
        for (std::size_t i = 0; i < row.servosBefore.size(); ++i) {
            const HistoryEntry& kept = (*entries)[i + 1];
            EXPECT_EQ(kept.servo.name, row.servosBefore[i]);
            EXPECT_TRUE(kept.packageSha256.isEmpty());
            EXPECT_EQ(kept.before, ParamBlockBytes{});
            EXPECT_EQ(kept.state, EntryState::Completed);
            EXPECT_FALSE(kept.sent.has_value());
        }
        if (row.startFrom != nullptr) {
            EXPECT_EQ((*entries)[1].command, HistoryCommand::Flash);
            EXPECT_EQ((*entries)[1].packageName, QStringLiteral("old.sfw"));
            EXPECT_EQ((*entries)[2].time, QDateTime(QDate(2026, 1, 5), QTime(9, 0), QTimeZone::utc()));
        }
        EXPECT_TRUE(told.lines.isEmpty()) << told.lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(HistoryStore, ADamagedFileIsMovedAsideWithItsBytesAndANewOneBegun)
{
    TroubledHistory damaged(HistoryTrouble::Damaged);
    const QByteArray damagedBytes = [&] {
        QFile f(damaged.path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    HistoryStore store(damaged.path());
    Told told(store);
    for (int i = 0; i < 2; ++i) {
        HistoryConnection connection(store);
        HistoryEntry entry = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Write, kNoon);
        EXPECT_TRUE(connection.add(entry));
    }
    EXPECT_EQ(CountEntries(damaged.path()), 2);
    ASSERT_EQ(told.lines.size(), 1);
    EXPECT_TRUE(told.lines[0].contains(damaged.expectedWords())) << told.lines[0].toStdString();
    const QStringList aside = QFileInfo(damaged.path())
                                  .dir()
                                  .entryList({QStringLiteral("history.sqlite.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(told.lines[0].contains(aside[0]));
    QFile kept(QFileInfo(damaged.path()).dir().filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damagedBytes);
}

// A history that cannot take the entry: the entry is not recorded, and the trouble is told once
// in one line, however often it is met.
TEST(HistoryStore, TroubleIsToldOnceInOneLine)
{
    for (const HistoryTrouble trouble : {HistoryTrouble::ReadOnlyFolder, HistoryTrouble::Locked}) {
        SCOPED_TRACE(static_cast<int>(trouble));
        TroubledHistory place(trouble);
        HistoryStore store(place.path());
        store.setBusyTimeout(kShortBusyMs);
        Told told(store);
        HistoryConnection connection(store);
        for (int i = 0; i < 2; ++i) {
            HistoryEntry entry = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Write, kNoon);
            EXPECT_FALSE(connection.add(entry));
        }
        ASSERT_EQ(told.lines.size(), 1);
        EXPECT_EQ(told.phrased, told.lines);
        EXPECT_TRUE(told.lines[0].contains(place.expectedWords())) << told.lines[0].toStdString();
        EXPECT_FALSE(told.lines[0].contains(QLatin1Char('\n')));
    }
}

TEST(HistoryStore, AFileOfANewerSchemaIsLeftAsItIs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    ask(path, QStringLiteral("PRAGMA user_version = %1").arg(kHistorySchemaVersion + 1));
    HistoryStore store(path);
    Told told(store);
    HistoryConnection connection(store);
    HistoryEntry entry = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Read, kNoon);
    EXPECT_FALSE(connection.add(entry));
    EXPECT_FALSE(connection.list({}, false).has_value());
    ASSERT_EQ(told.lines.size(), 1);
    EXPECT_TRUE(told.lines[0].contains(QLatin1String("newer servoprog")));
    EXPECT_EQ(ask(path, QStringLiteral("PRAGMA user_version")), QString::number(kHistorySchemaVersion + 1));
    EXPECT_EQ(ask(path, QStringLiteral("SELECT count(*) FROM sqlite_master")), QStringLiteral("0"));
}

TEST(HistoryStore, OnlyTheNewestEntriesAreKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    constexpr int kKeep = 10;
    // Enough inserts for a removal to start, whenever in between it starts.
    constexpr int kAdded = 600;
    HistoryStore store(path, kKeep);
    HistoryConnection connection(store);
    std::vector<qint64> ids;
    for (int i = 0; i < kAdded; ++i) {
        HistoryEntry entry = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Read, kNoon.addSecs(i));
        ASSERT_TRUE(connection.add(entry));
        ids.push_back(entry.id);
    }
    store.waitForTrim();
    const std::optional<std::vector<HistoryEntry>> kept = connection.list({}, false);
    ASSERT_TRUE(kept.has_value());
    // At most the entries added since the last removal began are beyond the newest kKeep.
    ASSERT_GE(kept->size(), static_cast<std::size_t>(kKeep));
    ASSERT_LT(kept->size(), static_cast<std::size_t>(kAdded));
    for (std::size_t i = 0; i < kept->size(); ++i)
        EXPECT_EQ((*kept)[i].id, ids[ids.size() - 1 - i]);
}

TEST(HistoryStore, SixteenThreadsLoseAndDoubleNothing)
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    // Sixteen writers take turns: on a busy machine, or with Wine's slower file locks, a writer may
    // wait longer than a user would, which is not what this test counts.
    store.setBusyTimeout(60000);
    Told told(store);
    constexpr int kThreads = 16;
    constexpr int kEach = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&store, t] {
            HistoryConnection connection(store);
            for (int i = 0; i < kEach; ++i) {
                HistoryEntry entry = SampleEntry(QStringLiteral("SP %1").arg(t), HistoryCommand::Program, kNoon);
                entry.line = QStringLiteral("%1/%2").arg(t).arg(i);
                EXPECT_TRUE(connection.add(entry)) << connection.error().toStdString();
            }
        });
    for (std::thread& t : threads)
        t.join();
    HistoryConnection connection(store);
    const std::optional<std::vector<HistoryEntry>> entries = connection.list({}, false);
    ASSERT_TRUE(entries.has_value());
    std::set<QString> lines;
    for (const HistoryEntry& e : *entries)
        lines.insert(e.line);
    EXPECT_EQ(entries->size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_TRUE(told.lines.isEmpty()) << told.lines.join(QLatin1Char('\n')).toStdString();
}

TEST(HistoryStore, ListsNewestFirstThroughItsFilters)
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    HistoryConnection connection(store);
    const struct {
        const char* servo;
        HistoryCommand command;
        int hour;
    } added[] = {
        {"SP 850", HistoryCommand::Read, 8},  {"SP 855", HistoryCommand::Write, 9},
        {"SP 850", HistoryCommand::Write, 10}, {"SP 850", HistoryCommand::Restore, 11},
    };
    for (const auto& a : added) {
        HistoryEntry e = SampleEntry(QString::fromLatin1(a.servo), a.command,
                                     QDateTime(QDate(2026, 3, 1), QTime(a.hour, 0), QTimeZone::utc()));
        ASSERT_TRUE(connection.add(e));
    }
    struct Row {
        HistoryFilter filter;
        std::vector<qint64> ids;
    };
    const Row rows[] = {
        {{}, {4, 3, 2, 1}},
        {{QStringLiteral("SP 850"), std::nullopt, std::nullopt, 0}, {4, 3, 1}},
        {{{}, QDateTime(QDate(2026, 3, 1), QTime(9, 30), QTimeZone::utc()), std::nullopt, 0}, {4, 3}},
        {{{}, std::nullopt, HistoryCommand::Write, 0}, {3, 2}},
        {{QStringLiteral("SP 850"), std::nullopt, HistoryCommand::Write, 0}, {3}},
        {{{}, std::nullopt, std::nullopt, 2}, {4, 3}},
    };
    for (const Row& row : rows) {
        const std::optional<std::vector<HistoryEntry>> entries = connection.list(row.filter, false);
        ASSERT_TRUE(entries.has_value());
        std::vector<qint64> ids;
        for (const HistoryEntry& e : *entries)
            ids.push_back(e.id);
        EXPECT_EQ(ids, row.ids);
    }
    EXPECT_EQ(connection.servoNames(), (QStringList{QStringLiteral("SP 850"), QStringLiteral("SP 855")}));
}

} // namespace

namespace {

// Writes `bytes` over the file at `offset`.
void overwrite(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

// An entry written before the change is started; it is completed after the command, and one whose
// program is gone shows as interrupted, to every reader, and is told once.
TEST(HistoryStore, AStartedEntryIsCompletedOrShowsAsInterrupted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    HistoryStore store(path);
    HistoryConnection connection(store);
    HistoryEntry entry = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Write, kNoon);
    entry.after.reset();
    entry.sent = ParamBlockBytes{};
    entry.sent->fill(7);
    entry.state = EntryState::Started;
    ASSERT_TRUE(connection.add(entry));
    HistoryEntry gone = entry;
    ASSERT_TRUE(connection.add(gone));
    // The program that wrote it died: no process runs with that id and start.
    ask(path, QStringLiteral("UPDATE entries SET owner = '999999999:1' WHERE id = %1").arg(gone.id));

    entry.state = EntryState::Completed;
    entry.ok = true;
    entry.after = entry.sent;
    ASSERT_TRUE(connection.complete(entry));

    const std::optional<std::vector<HistoryEntry>> entries = connection.list({}, true);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2U);
    EXPECT_EQ(entries->at(0).state, EntryState::Interrupted);
    EXPECT_EQ(ResultWord(entries->at(0)), QStringLiteral("interrupted: the servo may hold either settings"));
    EXPECT_EQ(entries->at(0).sent, entry.sent);
    EXPECT_FALSE(entries->at(0).after.has_value());
    EXPECT_EQ(entries->at(1).state, EntryState::Completed);
    EXPECT_TRUE(entries->at(1).ok);
    EXPECT_EQ(entries->at(1).after, entry.sent);
    EXPECT_EQ(InterruptedNotice(entries->at(0)),
              QStringLiteral("history entry %1 was interrupted: the servo may hold either settings").arg(gone.id));
    HistoryEntry flash = gone;
    flash.command = HistoryCommand::Flash;
    flash.state = EntryState::Interrupted;
    EXPECT_EQ(ResultWord(flash), QStringLiteral("interrupted: flash the servo again"));

    // Programs starting together each take the interrupted entries to tell: each goes to one of
    // them, once, and stays interrupted. A started entry of a running program is not taken.
    HistoryEntry running = gone;
    ASSERT_TRUE(connection.add(running));
    std::vector<std::vector<HistoryEntry>> taken(4);
    {
        std::vector<std::thread> programs;
        for (auto& mine : taken)
            programs.emplace_back([&path, &mine] {
                HistoryStore store(path);
                mine = HistoryConnection(store).takeInterrupted();
            });
        for (std::thread& t : programs)
            t.join();
    }
    std::vector<qint64> ids;
    for (const auto& mine : taken)
        for (const HistoryEntry& e : mine)
            ids.push_back(e.id);
    EXPECT_EQ(ids, std::vector<qint64>{gone.id});
    EXPECT_TRUE(connection.takeInterrupted().empty());
    EXPECT_EQ(ask(path, QStringLiteral("SELECT group_concat(state) FROM (SELECT state FROM entries ORDER BY id)")),
              QStringLiteral("completed,interrupted,started"));
    EXPECT_EQ(connection.find(gone.id)->state, EntryState::Interrupted);
}

// A damaged page in a file that opens well is found by whichever statement reads it: the file is
// moved aside once, it is said once, and the entry goes into a new file.
TEST(HistoryStore, ADamagedPageFoundByAnyStatementMovesTheFileAside)
{
    for (const bool byListing : {false, true}) {
        SCOPED_TRACE(byListing ? "a listing" : "an insert");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        {
            HistoryStore store(path);
            HistoryConnection connection(store);
            for (int i = 0; i < 200; ++i) {
                HistoryEntry entry = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Write, kNoon.addSecs(i));
                ASSERT_TRUE(connection.add(entry));
            }
        }
        // Every page but the first (the schema) is garbled, as a bad disk block would leave them.
        const qint64 size = QFileInfo(path).size();
        ASSERT_GT(size, 8192);
        overwrite(path, 4096, QByteArray(static_cast<int>(size - 4096), '\x5a'));

        HistoryStore store(path);
        Told told(store);
        HistoryConnection connection(store);
        if (byListing) {
            const std::optional<std::vector<HistoryEntry>> entries =
                connection.list({QStringLiteral("SP 850"), std::nullopt, std::nullopt, 0}, false);
            ASSERT_TRUE(entries.has_value()) << connection.error().toStdString();
            EXPECT_TRUE(entries->empty());
        }
        for (int i = 0; i < 2; ++i) {
            HistoryEntry entry = SampleEntry(QStringLiteral("SP 855"), HistoryCommand::Write, kNoon);
            EXPECT_TRUE(connection.add(entry)) << connection.error().toStdString();
        }
        EXPECT_EQ(CountEntries(path), 2);
        ASSERT_EQ(told.lines.size(), 1) << told.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(told.lines[0].contains(QLatin1String("was damaged: it was moved to")));
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("history.sqlite.damaged-*[0-9]")}, QDir::Files).size(), 1);
    }
}

// Six stores trimming one over-full history at once keep exactly the newest entries.
TEST(HistoryStore, ConcurrentTrimsKeepTheNewest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    constexpr int kKeep = 1000;
    constexpr int kFilled = 2500;
    {
        HistoryStore store(path, kHistoryKeep);
        HistoryConnection connection(store);
        ASSERT_TRUE(connection.list({}, false).has_value());
    }
    ask(path, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO entries (time_utc, front_end, adapter, family, servo_name, production_date, "
                             "firmware_version, command, ok, status_line) SELECT '2026-03-01T12:00:00.000Z', 'cli', "
                             "'sim:1', 850, 'SP 850', '', '', 'read', 1, i FROM n")
                  .arg(kFilled));
    std::vector<std::unique_ptr<HistoryStore>> stores;
    for (int i = 0; i < 6; ++i) {
        stores.push_back(std::make_unique<HistoryStore>(path, kKeep));
        // Opening prepares the file, which starts a removal of old entries.
        HistoryConnection(*stores.back()).list({QStringLiteral("none"), std::nullopt, std::nullopt, 0}, false);
    }
    for (auto& store : stores)
        store->waitForTrim();
    EXPECT_EQ(CountEntries(path), kKeep);
    EXPECT_EQ(ask(path, QStringLiteral("SELECT min(id) FROM entries")), QString::number(kFilled - kKeep + 1));
}

// A symbolic link at `link` to `target`, a file or a folder; false where the system makes none.
bool MakeSymbolicLink(const QString& target, const QString& link)
{
#ifdef _WIN32
    // QFile::link makes a shortcut, which is a file of its own. A link is made without privilege in
    // developer mode only, and Wine 8 makes none while it says it did.
    const QString native = QDir::toNativeSeparators(target);
    const DWORD flags = (QFileInfo(target).isDir() ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    return ::CreateSymbolicLinkW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(link).utf16()),
                                 reinterpret_cast<const wchar_t*>(native.utf16()), flags) != 0 &&
           QFileInfo(link).isSymLink();
#else
    return QFile::link(target, link);
#endif
}

// Makes the file at `path` another user's; false where this program may not.
bool GiveToAnotherUser(const QString& path)
{
#ifdef _WIN32
    // Taking ownership away from oneself takes a privilege no test has.
    Q_UNUSED(path);
    return false;
#else
    return ::chown(QFile::encodeName(path).constData(), 4242, 4242) == 0;
#endif
}

// A history file, a companion or its folder that is a symbolic link is not written through, and
// neither is one of another user; the trouble names it.
TEST(HistoryStore, LinksAndOtherUsersFilesAreRefused)
{
    struct Row {
        const char* name;
        std::function<QString(const QTemporaryDir&)> make; // the history's path
    };
    const Row rows[] = {
        {"a linked file",
         [](const QTemporaryDir& dir) {
             const QString path = dir.filePath(QStringLiteral("history.sqlite"));
             return MakeSymbolicLink(dir.filePath(QStringLiteral("other")), path) ? path : QString();
         }},
        {"a linked -wal",
         [](const QTemporaryDir& dir) {
             return MakeSymbolicLink(dir.filePath(QStringLiteral("other")), dir.filePath(QStringLiteral("history.sqlite-wal")))
                        ? dir.filePath(QStringLiteral("history.sqlite"))
                        : QString();
         }},
        {"a linked folder",
         [](const QTemporaryDir& dir) {
             QDir().mkpath(dir.filePath(QStringLiteral("real")));
             return MakeSymbolicLink(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("data")))
                        ? dir.filePath(QStringLiteral("data/history.sqlite"))
                        : QString();
         }},
        {"another user's file",
         [](const QTemporaryDir& dir) {
             const QString path = dir.filePath(QStringLiteral("history.sqlite"));
             QFile(path).open(QIODevice::WriteOnly);
             return GiveToAnotherUser(path) ? path : QString();
         }},
    };
    int made = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = row.make(dir);
        if (path.isEmpty())
            continue; // only the superuser gives files away, and links may need a privilege
        ++made;
        HistoryStore store(path);
        Told told(store);
        HistoryConnection connection(store);
        HistoryEntry entry = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Write, kNoon);
        EXPECT_FALSE(connection.add(entry));
        ASSERT_EQ(told.lines.size(), 1);
        EXPECT_TRUE(told.lines[0].contains(QLatin1String("symbolic link")) ||
                    told.lines[0].contains(QLatin1String("another user")))
            << told.lines[0].toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other"))));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("real/history.sqlite"))));
    }
    if (made == 0)
        GTEST_SKIP() << "this system made no symbolic link and gave no file away";
}

// Trouble is told again once the history worked in between: each spell of trouble is news.
TEST(HistoryStore, TroubleIsToldAgainAfterTheHistoryWorked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    HistoryStore store(path);
    store.setBusyTimeout(50);
    Told told(store);
    HistoryConnection connection(store);
    const auto add = [&connection] {
        HistoryEntry entry = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Write, kNoon);
        return connection.add(entry);
    };
    ASSERT_TRUE(add());
    for (int spell = 1; spell <= 2; ++spell) {
        {
            HistoryLock lock(path);
            EXPECT_FALSE(add());
            EXPECT_FALSE(add());
        }
        EXPECT_EQ(told.lines.size(), spell);
        EXPECT_TRUE(add());
    }
    EXPECT_TRUE(told.lines.last().contains(QLatin1String("stayed locked by another program"))) << told.lines.last().toStdString();
}
