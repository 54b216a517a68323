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

#include <set>
#include <thread>
#include <vector>

namespace {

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

// Every trouble line a store told.
struct Told {
    explicit Told(HistoryStore& store)
    {
        QObject::connect(&store, &HistoryStore::troubleReported, [this](const QString& line) { lines << line; });
    }
    QStringList lines;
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
