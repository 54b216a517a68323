#include "app/Unit1.h"
#include "sim/SimController.h"
#include "tests/support/QtEnvironment.h"
#include "widgets/CornerButton.h"
#include "widgets/Picture.h"
#include "widgets/Placement.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>

namespace {

TEST(Placement, FitInsideMovesJustEnough)
{
    const QSize window(748, 638);
    struct Case {
        QRect available;
        QPoint expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1920, 1080), QPoint(200, 200)},  // fits where it always started
        {QRect(0, 0, 948, 838), QPoint(200, 200)},    // just fits
        {QRect(0, 0, 1366, 768), QPoint(200, 130)},   // a laptop: up by the 70 rows it lacks
        {QRect(0, 0, 853, 683), QPoint(105, 45)},     // 1280 x 1024 at 150 %
        {QRect(0, 32, 1366, 736), QPoint(200, 130)},  // a panel along the top
        {QRect(1920, 0, 1280, 1024), QPoint(1920, 200)}, // a second screen to the right
        {QRect(0, 0, 640, 480), QPoint(0, 0)},        // too small: the top left stays visible
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitInside(QPoint(200, 200), window, c.available), c.expected) << c.available.width();
}

// Run on the test screens of several sizes (see tests/app/CMakeLists.txt): wherever the window
// starts, it lies wholly inside the screen, and at (200, 200) where it fits there.
TEST(Placement, StartsWhollyOnTheScreen)
{
    SimController jv1;
    TForm1 form(jv1);
    form.show();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(form.frameGeometry())) << available.width() << "x" << available.height();
    const bool fits = available.contains(QRect(QPoint(200, 200), form.frameGeometry().size()));
    if (fits) {
        EXPECT_EQ(form.pos(), QPoint(200, 200));
    } else {
        // Moved no further than needed: against the right or the bottom edge.
        EXPECT_TRUE(form.frameGeometry().right() == available.right() || form.x() == 200);
        EXPECT_TRUE(form.frameGeometry().bottom() == available.bottom() || form.y() == 200);
    }
}

// On a screen with less room than the window needs, the window keeps within the room, shows
// every command and the footer whole, and scrolls to the rest; where it fits, nothing changes.
TEST(Placement, OnAShortScreenTheCommandsAndTheFooterStillShow)
{
    struct Case {
        const char* screen;
        QRect room;
        bool fits;
    };
    const Case cases[] = {
        {"1920 x 1080", QRect(0, 0, 1920, 1080), true},
        {"1366 x 768 at 125 %", QRect(0, 0, 1093, 614), false},
        {"1280 x 720 at 125 % below a panel", QRect(0, 27, 1024, 549), false},
        {"1366 x 768 at 150 % with a panel", QRect(0, 0, 910, 480), false},
        {"1024 x 768 at 150 %, narrower than the window", QRect(0, 0, 682, 480), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        SimController jv1;
        TForm1 form(jv1);
        form.setAvailableGeometry([&c](QPoint) { return c.room; });
        form.show();
        QCoreApplication::processEvents();

        EXPECT_TRUE(c.room.contains(form.frameGeometry()));
        EXPECT_EQ(form.size() == QSize(748, 638), c.fits);
        const QWidget* viewport = form.contentView()->viewport();
        const QRect shown(viewport->mapTo(&form, QPoint(0, 0)), viewport->size());
        EXPECT_TRUE(form.rect().contains(shown));
        const auto whole = [&form](const QWidget* w) { return QRect(w->mapTo(&form, QPoint(0, 0)), w->size()); };
        const QList<CornerButton*> commands = form.findChildren<CornerButton*>();
        ASSERT_EQ(commands.size(), 7);
        for (const CornerButton* command : commands)
            EXPECT_TRUE(shown.contains(whole(command))) << command->text().toStdString();
        // The footer picture is wider than the window; its rows all show.
        const QRect footer = whole(form.controls().img2);
        EXPECT_GE(footer.top(), shown.top());
        EXPECT_LE(footer.bottom(), shown.bottom());
        EXPECT_TRUE(shown.contains(whole(form.controls().vgscn1)));
        // The rest is a scroll away.
        EXPECT_EQ(form.contentView()->verticalScrollBar()->isVisible(), c.room.height() < 638);
    }
}

// Instances running at once take the places 0, 1, 2, ...; a place ended is taken again first.
TEST(Placement, EachInstanceTakesTheFirstFreePlace)
{
    QTemporaryDir folder;
    auto first = std::make_unique<InstanceSlot>(folder.path());
    const InstanceSlot second(folder.path());
    EXPECT_EQ(first->index(), 0);
    EXPECT_EQ(second.index(), 1);
    first.reset();
    const InstanceSlot third(folder.path());
    EXPECT_EQ(third.index(), 0);
}

} // namespace