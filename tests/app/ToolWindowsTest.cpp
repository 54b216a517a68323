// The tool windows (History, the simulator's controls, the user guide): the guide found where a
// build and an installation put it, each window beside the main window on screens from small to
// large, following it when minimised, and each one walked, left and closed by keyboard alone.
#include "app/GuideWindow.h"
#include "app/HistoryWindow.h"
#include "app/SimulatorPanel.h"
#include "common/AppInfo.h"
#include "history/HistoryStore.h"
#include "link/Protocol.h"
#include "tests/app/SimWindow.h"
#include "tests/support/QtEnvironment.h"
#include "tests/support/Wine.h"
#include "widgets/Placement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace {

// Builds each layout in a fresh temporary folder: a Markdown page with a heading, a paragraph and
// a relative image link, plus a 4 by 3 picture beside it. FindGuide on the program folder must
// return exactly that page. The window must render the Markdown rather than show it raw, and load
// the picture through the same relative link.
TEST(GuideWindow, OpensFromABuildTreeAndFromTheInstalledLayout)
{
    struct Case {
        const char* layout;
        QString program; // the program's folder, below the temporary folder
        QString guide;   // the guide's first page, below the temporary folder
    };
    // The installed case joins the program folder with kGuideFromProgram and cleans the result. It
    // then has no "." or ".." segments and can be compared as text with what FindGuide returns.
    const Case cases[] = {
        {"build tree", QStringLiteral("build"), QStringLiteral("build/docs/guide/index.md")},
        {"installed", QStringLiteral("prefix/bin"),
         QDir::cleanPath(QStringLiteral("prefix/bin/") + QLatin1String(appinfo::kGuideFromProgram))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // Made anew in each pass, so the two layouts never see each other's files.
        QTemporaryDir root;
        const QDir top(root.path());
        ASSERT_TRUE(top.mkpath(c.program));
        const QString index = top.filePath(c.guide);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(index).path()));
        QFile page(index);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("# The guide\n\nRead first.\n\n![A picture](picture.png)\n");
        page.close();
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(QFileInfo(index).dir().filePath(QStringLiteral("picture.png"))));

        const QString program = top.filePath(c.program);
        ASSERT_EQ(FindGuide(program), index);
        const GuideWindow window(FindGuide(program), GuidePlaces(program));
        // The heading's "#" and the blank line between the blocks are gone from the plain text,
        // which shows the Markdown was rendered.
        EXPECT_TRUE(window.browser()->toPlainText().startsWith(QStringLiteral("The guide\nRead first.")));
        const QVariant shown =
            window.browser()->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture.png")));
        EXPECT_EQ(qvariant_cast<QImage>(shown).size(), QSize(4, 3));
    }
    // The installed location must end in doc/servoprog/guide/index.md, whatever comes before it in
    // the constant.
    EXPECT_TRUE(QString::fromLatin1(appinfo::kGuideFromProgram).endsWith(QStringLiteral("/doc/servoprog/guide/index.md")));
}

// With no guide in any place, the window's text starts with the not-found sentence and names every
// place that GuidePlaces lists.
TEST(GuideWindow, WithoutAGuideSaysWhereItLooked)
{
    QTemporaryDir root;
    EXPECT_TRUE(FindGuide(root.path()).isEmpty());
    const GuideWindow window(FindGuide(root.path()), GuidePlaces(root.path()));
    const QString text = window.browser()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("The user guide was not found"))) << text.toStdString();
    for (const QString& place : GuidePlaces(root.path()))
        EXPECT_TRUE(text.contains(place)) << place.toStdString();
}

// A window on the simulator with its history, its simulator panel and its guide.
class ToolWindowScene : public ::testing::Test {
protected:
    // The store and sim.history are set before start(), which builds the window with that store.
    // The servo is attached before start() too, and the panel is made after holdPoll() on the same
    // controller and adapter.
    ToolWindowScene()
    {
        store = std::make_unique<HistoryStore>(dir.filePath(QStringLiteral("history.sqlite")));
        sim.history = store.get();
        adapter = sim.jv1.plugAdapter();
        adapter->mode = proto::kModeServo;
        adapter->servo = SimServo::family850();
        sim.start();
        sim.holdPoll();
        panel = std::make_unique<SimulatorPanel>(sim.jv1, adapter);
    }

    TForm1& form() { return sim.form(); }
    // Shows the window, the panel beside it, and the History window and the guide.
    void openAll()
    {
        form().show();
        form().keepBeside(*panel);
        form().showHistory();
        form().showGuide();
    }
    // Global rectangle of vgscn1, the area that no tool window may cover.
    QRect commands() { return QRect(form().controls().vgscn1->mapToGlobal(QPoint(0, 0)), form().controls().vgscn1->size()); }
    QList<QWidget*> tools() { return {panel.get(), form().historyWindow(), form().guideWindow()}; }

    // Members are destroyed in reverse order. The panel and the window therefore go before the
    // store they use, and the store goes before the temporary folder that holds its file.
    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> store;
    SimWindow sim;
    SimAdapter* adapter = nullptr;
    std::unique_ptr<SimulatorPanel> panel;
};

// Screens are given as the room left for windows, in logical pixels. For example, 1366 x 768 at
// 125 % is 1093 x 614, less 27 for a panel at the top: QRect(0, 27, 1093, 587). Likewise 2560 x
// 1440 at 200 % is 1280 x 720. Only the 1920 x 1080 screen has room for tools right of the main
// window.
TEST_F(ToolWindowScene, ToolWindowsLieBesideTheWindowClearOfItsCommandsOnEveryScreen)
{
    struct Screen {
        const char* name;
        QRect room;
        bool roomBeside; // for the History window and the panel right of the main window
    };
    const Screen screens[] = {
        {"800 x 600", QRect(0, 0, 800, 600), false},
        {"1024 x 600", QRect(0, 0, 1024, 600), false},
        {"1366 x 768 at 125 % below a panel", QRect(0, 27, 1093, 587), false},
        {"1920 x 1080", QRect(0, 0, 1920, 1080), true},
        {"2560 x 1440 at 200 %", QRect(0, 0, 1280, 720), false},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        // The geometry function ignores the point it is given, so every position maps to the same
        // room.
        form().setAvailableGeometry([&s](QPoint) { return s.room; });
        openAll();
        for (QWidget* tool : tools()) {
            SCOPED_TRACE(tool->objectName().toStdString());
            SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4").arg(tool->frameGeometry().x()).arg(tool->frameGeometry().y()).arg(tool->frameGeometry().width()).arg(tool->frameGeometry().height()).toStdString());
            EXPECT_TRUE(s.room.contains(tool->frameGeometry()));
            EXPECT_FALSE(tool->frameGeometry().intersects(commands()));
            // Windows of their own: none stays on top of the main window.
            EXPECT_EQ(tool->parentWidget(), nullptr);
            EXPECT_FALSE(tool->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        }
        // Only the widest screen is checked for tools clear of the main window and of each other.
        // Under Wine the History-over-panel check is left out, and after all other checks have run
        // the test reports itself skipped with kWineHistoryOverPanel.
        if (s.roomBeside) {
            EXPECT_FALSE(panel->frameGeometry().intersects(form().frameGeometry()));
            EXPECT_FALSE(form().historyWindow()->frameGeometry().intersects(form().frameGeometry()));
            if (!RunningUnderWine()) {
                EXPECT_FALSE(form().historyWindow()->frameGeometry().intersects(panel->frameGeometry()));
            }
        }
        // Closed so that each screen starts with no tool window open.
        for (QWidget* tool : tools())
            tool->close();
    }
    if (RunningUnderWine())
        GTEST_SKIP() << kWineHistoryOverPanel;
}

// Minimising the main window hides all three tools, and restoring brings back the panel and the
// History window. Closing the main window hides every tool.
TEST_F(ToolWindowScene, ToolWindowsFollowTheWindowWhenMinimisedRestoredAndClosed)
{
    openAll();
    form().guideWindow()->close();
    form().showMinimized();
    for (QWidget* tool : tools())
        EXPECT_FALSE(tool->isVisible()) << tool->objectName().toStdString();
    form().showNormal();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(form().historyWindow()->isVisible());
    EXPECT_FALSE(form().guideWindow()->isVisible()); // closed before: stays closed
    form().close();
    for (QWidget* tool : tools())
        EXPECT_FALSE(tool->isVisible()) << tool->objectName().toStdString();
}

// The object names the focus visits in `window`, pressing `key` from `first` until it is back.
QStringList walk(QWidget& window, const char* first, Qt::Key key)
{
    // Focus is set with TabFocusReason, as keyboard navigation would set it.
    control<QWidget>(window, first)->setFocus(Qt::TabFocusReason);
    QStringList visited;
    // At most 40 presses, so a tab order that never returns to first ends in a failure rather than
    // a hang.
    for (int i = 0; i < 40; ++i) {
        // Backtab is sent as Tab with Shift held.
        QTest::keyClick(QApplication::focusWidget(), key == Qt::Key_Backtab ? Qt::Key_Tab : key,
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        const QWidget* focus = QApplication::focusWidget();
        // Stops when focus is lost or moves into another window.
        if (focus == nullptr || focus->window() != &window)
            break;
        visited << focus->objectName();
        // The walk ends once focus is back on first, which is therefore the last name in the list.
        if (visited.back() == QLatin1String(first))
            return visited;
    }
    ADD_FAILURE() << "the focus never came back to " << first << ": " << visited.join(QLatin1Char(' ')).toStdString();
    return visited;
}

// Opens the History window with Alt+H and the guide with F1. It then walks each tool window
// forward with Tab and back with Shift+Tab, and closes it with Escape.
TEST_F(ToolWindowScene, EachToolWindowIsWalkedLeftAndClosedByKeyboard)
{
    form().show();
    // A READ gives the History window an entry, so that its table has cells to trap the Tab.
    control<QAbstractButton>(form(), "vgcrnrbtnCornerButton1")->click();
    QApplication::setActiveWindow(&form());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));

    // Alt+H opens the History window with the keyboard in it; F1 the guide.
    QTest::keyClick(&form(), Qt::Key_H, Qt::AltModifier);
    HistoryWindow* history = form().historyWindow();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(history));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), history);
    ASSERT_GT(control<QTableWidget>(*history, "comparison")->rowCount(), 1);
    history->close();
    QApplication::setActiveWindow(&form());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    QTest::keyClick(&form(), Qt::Key_F1);
    ASSERT_NE(form().guideWindow(), nullptr);
    form().keepBeside(*panel);

    struct Walk {
        QWidget* window;
        const char* first;
        QStringList tabs; // from `first` round to it again
    };
    const Walk walks[] = {
        {history, "servoFilter", {"entryList", "comparison", "loadButton", "servoFilter"}},
        {panel.get(), "adapterButton",
         {"modelBox", "servoButton", "newServoButton", "noReplyButton", "status0Button", "errorByteButton",
          "nextPollBox", "adapterButton"}},
        {form().guideWindow(), "guideText", {"closeGuide", "guideText"}},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.window->objectName().toStdString());
        w.window->show();
        QApplication::setActiveWindow(w.window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
        EXPECT_EQ(walk(*w.window, w.first, Qt::Key_Tab), w.tabs);
        // The expected back walk is the forward list reversed without its last entry, then first.
        // For the History window, {entryList, comparison, loadButton, servoFilter} gives
        // {loadButton, comparison, entryList, servoFilter}.
        QStringList back(w.tabs.rbegin() + 1, w.tabs.rend());
        back << QLatin1String(w.first);
        EXPECT_EQ(walk(*w.window, w.first, Qt::Key_Backtab), back);
        // The focused control is marked; Escape closes the window from any of them.
        const auto* marker = w.window->findChild<QWidget*>(QStringLiteral("focusMarker"));
        ASSERT_NE(marker, nullptr);
        EXPECT_TRUE(marker->isVisible());
        // Escape goes to whichever control the back walk left focused, which is first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(w.window->isVisible());
    }
}

// Whatever can be clicked says what it does; the commands say their shortcuts too.
TEST_F(ToolWindowScene, EveryClickableControlHasATooltip)
{
    // Clickable means a button, a combo box, an item view other than a header, or the control
    // named img8. Only those whose own window is the one checked and that are visible within it
    // count. Each needs a tooltip longer than 20 characters, and each window must have at least
    // one.
    openAll();
    const QList<QWidget*> windows{&form(), panel.get(), form().historyWindow(), form().guideWindow()};
    for (QWidget* window : windows) {
        int clickable = 0;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            const bool clicks = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
                || (qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QHeaderView*>(w))
                || w->objectName() == QLatin1String("img8");
            if (!clicks || w->window() != window || !w->isVisibleTo(window))
                continue;
            ++clickable;
            EXPECT_GT(w->toolTip().size(), 20) << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
        EXPECT_GT(clickable, 0) << window->objectName().toStdString();
    }
    // The two commands' tooltips must name an Alt shortcut, and img8's must name F1.
    for (const char* command : {"vgcrnrbtnCornerButton1", "vgcrnrbtnCornerButton6"})
        EXPECT_TRUE(control<QWidget>(form(), command)->toolTip().contains(QStringLiteral("(Alt+")));
    EXPECT_TRUE(control<QWidget>(form(), "img8")->toolTip().contains(QStringLiteral("F1")));
}

} // namespace
