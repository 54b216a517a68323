// The window and its history: what each command records, the History window on Alt+H with its
// filter, comparison and "Load into editor", and trouble told in a notice that leaves the status
// log alone. Real SQLite files in temporary folders.
#include "app/HistoryWindow.h"
#include "cipher/XAes.h"
#include "common/StatusLines.h"
#include "history/HistoryStore.h"
#include "link/Protocol.h"
#include "tests/app/SimWindow.h"
#include "tests/support/Files.h"
#include "tests/support/HistoryFiles.h"
#include "tests/support/QtEnvironment.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSlider>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// A window on the simulator recording into a history of its own.
struct WindowScene {
    // The shown window on `servo`, recording into `path`, after its first poll.
    TForm1& start(const QString& path, const SimServo& servo = SimServo::family850())
    {
        store = std::make_unique<HistoryStore>(path);
        sim.history = store.get();
        adapter = sim.jv1.plugAdapter(QStringLiteral("USB Servo Programmer 1.2"));
        adapter->mode = proto::kModeServo;
        adapter->servo = servo;
        TForm1& form = sim.start();
        sim.holdPoll();
        form.show();
        form.tmr1Timer();
        return form;
    }
    TForm1& start() { return start(dir.filePath(QStringLiteral("history.sqlite"))); }

    std::vector<HistoryEntry> entries()
    {
        HistoryConnection connection(*store);
        return connection.list({}, true).value_or(std::vector<HistoryEntry>());
    }
    void click(const char* name) { control<QAbstractButton>(sim.form(), name)->click(); }
    HistoryWindow& openHistory()
    {
        TForm1& form = sim.form();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_H, Qt::AltModifier);
        EXPECT_NE(form.historyWindow(), nullptr);
        EXPECT_TRUE(form.historyWindow()->isVisible());
        return *form.historyWindow();
    }
    // The list's rows as command and servo.
    static QStringList rows(const HistoryWindow& window)
    {
        const auto* list = control<QTreeWidget>(window, "entryList");
        QStringList shown;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shown << list->topLevelItem(i)->text(1) + QLatin1Char(' ') + list->topLevelItem(i)->text(2);
        return shown;
    }

    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> store;
    SimWindow sim;
    SimAdapter* adapter = nullptr;
};

class WindowHistory : public ::testing::Test, public WindowScene {};

TEST_F(WindowHistory, EachCommandRecordsOneEntryAndLogsWhatItAlwaysDid)
{
    struct Row {
        const char* name;
        std::function<void(WindowScene&)> command;
        HistoryCommand recorded;
        QString line;
        bool after; // the block after is recorded
    };
    const Row rows[] = {
        {"READ", [](WindowScene& t) { t.click("vgcrnrbtnCornerButton1"); }, HistoryCommand::Read,
         lines::kReadDone, false},
        {"WRITE",
         [](WindowScene& t) {
             t.sim.form().controls().rztrAngle->setValue(77);
             t.click("vgcrnrbtnCornerButton2");
         },
         HistoryCommand::Write, lines::kWriteDone, true},
        {"DEFAULT", [](WindowScene& t) { t.click("vgcrnrbtnCornerButton9"); }, HistoryCommand::Default,
         lines::kDefaultDone, true},
        {"UPF",
         [](WindowScene& t) {
             TXAes xs1;
             const QString package = t.dir.filePath(QStringLiteral("package.sfw"));
             packText(xs1, fileBytes(QStringLiteral(SERVOPROG_DEMO_TEXT)), package);
             withModals([&t] { t.click("vgcrnrbtnCornerButton5"); }, {chooseFile(package)});
         },
         HistoryCommand::Flash, lines::kUpdateDone, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowScene t;
        // Settings apart from the factory's, so that DEFAULT changes them too.
        SimServo servo = SimServo::family850();
        servo.memory[blk::kTravel] = 99;
        t.start(t.dir.filePath(QStringLiteral("history.sqlite")), servo);
        const ParamBlockBytes before = t.adapter->servo->memory;
        t.sim.form().statusLog().clear();
        row.command(t);
        EXPECT_EQ(t.sim.log().last(), row.line);
        const std::vector<HistoryEntry> recorded = t.entries();
        ASSERT_EQ(recorded.size(), 1U);
        const HistoryEntry& e = recorded.front();
        EXPECT_EQ(e.command, row.recorded);
        EXPECT_EQ(e.frontEnd, FrontEnd::Window);
        EXPECT_EQ(e.servo.name, QStringLiteral("SP 850"));
        EXPECT_TRUE(e.ok);
        EXPECT_EQ(e.line, row.line);
        EXPECT_EQ(e.before, before);
        if (row.after)
            EXPECT_EQ(e.after, t.adapter->servo->memory);
        else
            EXPECT_FALSE(e.after.has_value());
    }
}

// DEFAULT keeps its undo: without the block before it, nothing is sent; after it, the page shows
// the servo's new settings, so that the next WRITE keeps them.
TEST_F(WindowHistory, DefaultNeedsTheBlockBeforeAndShowsTheNewSettings)
{
    SimServo servo = SimServo::family850();
    servo.memory[blk::kTravel] = 99;
    TForm1& form = start(dir.filePath(QStringLiteral("history.sqlite")), servo);
    adapter->addFault({SimFault::Kind::NoReply, proto::kCmdReadBlock, 0, 0});
    adapter->received.clear();
    click("vgcrnrbtnCornerButton9");
    EXPECT_EQ(sim.log().last(), lines::kDefaultNotRecorded);
    EXPECT_TRUE(adapter->receivedWith(proto::kCmdRestoreDefaults).empty());
    EXPECT_EQ(adapter->servo->memory[blk::kTravel], 99);
    EXPECT_EQ(form.controls().rztrAngle->value(), 99);

    click("vgcrnrbtnCornerButton9");
    EXPECT_EQ(sim.log().last(), lines::kDefaultDone);
    EXPECT_EQ(form.controls().rztrAngle->value(), 120);
    click("vgcrnrbtnCornerButton2");
    EXPECT_EQ(adapter->servo->memory, adapter->servo->factory);
    // Newest first: WRITE, DEFAULT, and the DEFAULT that failed before sending.
    const std::vector<HistoryEntry> recorded = entries();
    ASSERT_EQ(recorded.size(), 3U);
    EXPECT_EQ(recorded[1].before, servo.memory);
    EXPECT_FALSE(recorded[2].ok);
    EXPECT_EQ(recorded[2].line, lines::kDefaultNotRecorded);
}

TEST_F(WindowHistory, ShowsTheEntriesNewestFirstAndMarksWhatChanged)
{
    TForm1& form = start();
    click("vgcrnrbtnCornerButton1");
    form.controls().rztrAngle->setValue(77);
    click("vgcrnrbtnCornerButton2");
    HistoryWindow& window = openHistory();
    EXPECT_EQ(rows(window), (QStringList{QStringLiteral("write SP 850"), QStringLiteral("read SP 850")}));

    // The newest is selected: its settings side by side, the travel marked as changed in bold
    // and in words.
    const auto* comparison = control<QTableWidget>(window, "comparison");
    int changed = 0;
    for (int row = 0; row < comparison->rowCount(); ++row) {
        const bool bold = comparison->item(row, 0)->font().bold();
        changed += bold ? 1 : 0;
        EXPECT_EQ(comparison->item(row, 3)->text(), bold ? QStringLiteral("changed") : QString());
        if (comparison->item(row, 0)->text() == QLatin1String("travel")) {
            EXPECT_EQ(comparison->item(row, 1)->text(), QStringLiteral("120"));
            EXPECT_EQ(comparison->item(row, 2)->text(), QStringLiteral("77"));
            EXPECT_TRUE(bold);
        }
    }
    EXPECT_EQ(changed, 1);
    // Screen readers meet a window, a named list, a named table and a filter named by what it sets.
    const std::pair<QObject*, QAccessible::Role> named[] = {
        {&window, QAccessible::Window},
        {control<QObject>(window, "entryList"), QAccessible::Tree},
        {control<QObject>(window, "comparison"), QAccessible::Table},
        {control<QObject>(window, "servoFilter"), QAccessible::ComboBox},
    };
    for (const auto& [object, role] : named) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), role) << object->objectName().toStdString();
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << object->objectName().toStdString();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(control<QObject>(window, "servoFilter"))->text(QAccessible::Name),
              "Servo");
    EXPECT_GT(comparison->rowCount(), 10);

    // An entry added meanwhile shows at once; the filter keeps one servo's.
    HistoryConnection other(*store);
    HistoryEntry compact = SampleEntry(QStringLiteral("SP 855"), HistoryCommand::Read, QDateTime::currentDateTimeUtc());
    compact.servo.family = Family::Compact855;
    ASSERT_TRUE(other.add(compact));
    EXPECT_EQ(rows(window).size(), 3);
    auto* filter = control<QComboBox>(window, "servoFilter");
    filter->setCurrentIndex(filter->findText(QStringLiteral("SP 850")));
    EXPECT_EQ(rows(window), (QStringList{QStringLiteral("write SP 850"), QStringLiteral("read SP 850")}));
}

// Entries another program writes appear while the window is open; one whose program ended while it
// was started shows as interrupted, and every time carries its offset from UTC.
TEST_F(WindowHistory, FollowsOtherProgramsAndShowsInterruptedEntries)
{
    start();
    HistoryWindow& window = openHistory();
    EXPECT_TRUE(rows(window).isEmpty());

    HistoryStore otherProgram(store->path());
    HistoryConnection other(otherProgram);
    HistoryEntry entry = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Write, QDateTime::currentDateTimeUtc());
    entry.state = EntryState::Started;
    ASSERT_TRUE(other.add(entry));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gone"));
        db.setDatabaseName(store->path());
        ASSERT_TRUE(db.open());
        // The program that wrote it is gone: no process runs with that id and start.
        EXPECT_TRUE(QSqlQuery(db).exec(QStringLiteral("UPDATE entries SET owner = '999999999:1'")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gone"));
    window.followOthers();

    ASSERT_EQ(rows(window), QStringList{QStringLiteral("write SP 850")});
    const QTreeWidgetItem* row = control<QTreeWidget>(window, "entryList")->topLevelItem(0);
    EXPECT_EQ(row->text(3), QStringLiteral("interrupted: the servo may hold either settings"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d$)"))
                    .match(row->text(0))
                    .hasMatch())
        << row->text(0).toStdString();
    EXPECT_EQ(control<QLabel>(window, "entryNotice")->text(),
              QStringLiteral("Entry %1: interrupted: the servo may hold either settings.").arg(entry.id));
}

TEST_F(WindowHistory, LoadIntoEditorShowsTheSettingsBeforeForTheUserToWrite)
{
    TForm1& form = start();
    form.controls().rztrAngle->setValue(77);
    click("vgcrnrbtnCornerButton2");
    ASSERT_EQ(adapter->servo->memory[blk::kTravel], 77);
    HistoryConnection other(*store);
    HistoryEntry compact = SampleEntry(QStringLiteral("SP 855"), HistoryCommand::Read, QDateTime::currentDateTimeUtc());
    compact.servo.family = Family::Compact855;
    ASSERT_TRUE(other.add(compact));

    HistoryWindow& window = openHistory();
    auto* list = control<QTreeWidget>(window, "entryList");
    auto* load = control<QAbstractButton>(window, "loadButton");
    // Another model's settings do not go on this servo's page.
    list->setCurrentItem(list->topLevelItem(0));
    load->click();
    EXPECT_TRUE(control<QLabel>(window, "historyMessage")->text().startsWith(QLatin1String("Not loaded:")));
    EXPECT_EQ(form.controls().rztrAngle->value(), 77);

    list->setCurrentItem(list->topLevelItem(1));
    const std::size_t sent = adapter->received.size();
    load->click();
    EXPECT_EQ(form.controls().rztrAngle->value(), 120);
    EXPECT_EQ(form.controls().pageSource->text(),
              QStringLiteral("Settings shown: from history entry %1").arg(list->topLevelItem(1)->data(0, Qt::UserRole).toLongLong()));
    EXPECT_EQ(adapter->received.size(), sent);
    EXPECT_EQ(adapter->servo->memory[blk::kTravel], 77);
    click("vgcrnrbtnCornerButton2");
    EXPECT_EQ(adapter->servo->memory[blk::kTravel], 120);
}

TEST_F(WindowHistory, TroubleIsANoticeBesideTheWindowOnceAndTheLogIsUntouched)
{
    TroubledHistory place(HistoryTrouble::ReadOnlyFolder);
    start(place.path());
    sim.form().statusLog().clear();
    click("vgcrnrbtnCornerButton1");
    click("vgcrnrbtnCornerButton1");
    EXPECT_EQ(sim.log(), (QStringList{lines::kReadDone, lines::kReadDone}));
    const QList<QMessageBox*> notices = sim.form().findChildren<QMessageBox*>(QStringLiteral("historyNotice"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0]->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(notices[0]->text().contains(place.expectedWords())) << notices[0]->text().toStdString();
}

} // namespace

namespace {

// An entry a killed program left started is told in the window's notice when the window starts,
// right after its first frame, once: the next window does not tell it again.
TEST(WindowHistoryStart, TellsEntriesLeftInterruptedOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    HistoryEntry left = SampleEntry(QStringLiteral("SP 850"), HistoryCommand::Flash, QDateTime::currentDateTimeUtc());
    {
        HistoryStore killed(path);
        left.state = EntryState::Started;
        ASSERT_TRUE(HistoryConnection(killed).add(left));
    }
    EndOwners(path);
    const auto noticesOf = [](TForm1& form) {
        QStringList texts;
        for (const QMessageBox* notice : form.findChildren<QMessageBox*>(QStringLiteral("historyNotice")))
            texts << notice->text();
        return texts;
    };
    // The shown window's first frame is painted as the event loop runs, and what waits for it follows.
    const auto firstFrame = [](TForm1& form) -> TForm1& {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return form;
    };
    {
        WindowScene first;
        TForm1& form = first.start(path);
        // Shown, but not painted yet: the history has not been read.
        EXPECT_EQ(noticesOf(form), QStringList());
        EXPECT_EQ(noticesOf(firstFrame(form)),
                  QStringList{QStringLiteral("History entry %1 was interrupted: flash the servo again.").arg(left.id)});
    }
    WindowScene second;
    EXPECT_EQ(noticesOf(firstFrame(second.start(path))), QStringList());
}

} // namespace
