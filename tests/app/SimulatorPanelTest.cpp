#include "app/SimulatorPanel.h"
#include "app/Unit1.h"
#include "common/StatusLines.h"
#include "link/Protocol.h"
#include "sim/SimController.h"
#include "tests/app/SimWindow.h"
#include "tests/support/QtEnvironment.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

#include <functional>

namespace {

// The panel drives the same simulator a user's hardware would stand in for: the window only sees
// arrivals, removals and replies.
class Panel : public ::testing::Test {
protected:
    Panel()
    {
        adapter->mode = proto::kModeServo;
        adapter->servo = SimServo::family850();
        sim.start();
        sim.holdPoll();
        form().tmr1Timer();
    }

    TForm1& form() { return sim.form(); }
    void click(const char* name) { control<QPushButton>(panel, name)->click(); }
    QString lastLine() const { return sim.log().back(); }

    SimWindow sim;
    SimAdapter* adapter = sim.jv1.plugAdapter();
    SimulatorPanel panel{sim.jv1, adapter};
};

TEST_F(Panel, UnplugsAndReplugsTheAdapterAndTheServo)
{
    EXPECT_EQ(lastLine(), lines::kServoPlugIn);
    click("servoButton");
    form().tmr1Timer();
    EXPECT_EQ(lastLine(), lines::kServoRemove);
    EXPECT_EQ(control<QPushButton>(panel, "servoButton")->text(), QStringLiteral("Attach servo"));
    click("servoButton");
    form().tmr1Timer();
    EXPECT_EQ(lastLine(), lines::kServoPlugIn);

    click("adapterButton");
    SimWindow::settle();
    EXPECT_EQ(lastLine(), lines::kAdapterRemove);
    EXPECT_EQ(control<QPushButton>(panel, "adapterButton")->text(), QStringLiteral("Plug adapter in"));
    click("adapterButton");
    SimWindow::settle();
    form().tmr1Timer();
    EXPECT_EQ(sim.log().mid(sim.log().size() - 3),
              (QStringList{"Info:USB Servo Programmer 1.2", "Adapter plug-in!", "Servo plug-in!"}));
}

// A servo taken out and attached again keeps what was written into it; "New servo" brings a
// fresh one, swapped in as a hand would.
TEST_F(Panel, ARemovedServoKeepsItsMemory)
{
    adapter->servo->memory[4] = 51;
    click("servoButton");
    form().tmr1Timer();
    click("servoButton");
    form().tmr1Timer();
    EXPECT_EQ(lastLine(), lines::kServoPlugIn);
    EXPECT_EQ(adapter->servo->memory[4], 51);
    EXPECT_EQ(form().controls().rztrAngle->value(), 51);

    click("newServoButton");
    form().tmr1Timer();
    EXPECT_EQ(lastLine(), lines::kServoRemove);
    ASSERT_TRUE(QTest::qWaitFor([this] { return adapter->servo.has_value(); }, 5000));
    form().tmr1Timer();
    EXPECT_EQ(lastLine(), lines::kServoPlugIn);
    EXPECT_EQ(adapter->servo->memory[4], SimServo::family850().memory[4]);
}

// Another model is swapped in as the hardware would show it: the servo goes, the new one comes,
// and the pages follow.
TEST_F(Panel, AnotherModelIsSeenAsTheHardwareWouldShowIt)
{
    auto* models = control<QComboBox>(panel, "modelBox");
    ASSERT_EQ(models->count(), SimulatorPanel::modelNames().size());
    models->setCurrentIndex(1); // family 855
    form().tmr1Timer();
    EXPECT_EQ(lastLine(), lines::kServoRemove);
    ASSERT_TRUE(QTest::qWaitFor([this] { return adapter->servo.has_value(); }, 5000));
    form().tmr1Timer();
    EXPECT_EQ(lastLine(), lines::kServoPlugIn);
    EXPECT_EQ(form().controls().cxpgcntrl1->currentWidget(), form().controls().cxtbsht4);
    models->setCurrentIndex(4); // unknown
    form().tmr1Timer();
    EXPECT_EQ(lastLine(), lines::kServoRemove);
    ASSERT_TRUE(QTest::qWaitFor([this] { return adapter->servo.has_value(); }, 5000));
    form().imgReadClick();
    EXPECT_EQ(lastLine(), lines::kReadNoServo);
}

// A fault waits for the next command the user runs, whatever polls come first; or, when asked, it
// hits the next poll.
TEST_F(Panel, TheNextCommandFails)
{
    struct Case {
        const char* button;
        std::function<void(TForm1&)> command;
        const char* line;
    };
    const Case cases[] = {
        {"noReplyButton", [](TForm1& f) { f.imgReadClick(); }, "Error 03:Can't read parameter!"},
        {"status0Button", [](TForm1& f) { f.img5Click(); }, "Error 04:Can't read parameter!"},
        {"errorByteButton", [](TForm1& f) { f.vgcrnrbtnCornerButton9Click(); }, "Error! Can't set default!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        click(c.button);
        form().tmr1Timer();
        form().tmr1Timer();
        c.command(form());
        EXPECT_EQ(lastLine(), QLatin1String(c.line));
        form().imgReadClick(); // only the next one
        EXPECT_EQ(lastLine(), lines::kReadDone);
    }

    control<QCheckBox>(panel, "nextPollBox")->setChecked(true);
    click("noReplyButton");
    form().tmr1Timer();
    form().imgReadClick();
    EXPECT_EQ(lastLine(), lines::kReadNoAdapter); // the poll failed
    form().tmr1Timer();
    form().imgReadClick();
    EXPECT_EQ(lastLine(), lines::kReadDone);
}

// Screen readers meet a window and a list named by what it sets, its model as its value.
TEST_F(Panel, IsAWindowWithANamedModelList)
{
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&panel)->role(), QAccessible::Window);
    QAccessibleInterface* models = QAccessible::queryAccessibleInterface(control<QComboBox>(panel, "modelBox"));
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(models->text(QAccessible::Name), "Servo model");
    EXPECT_EQ(models->text(QAccessible::Value), "SP 850 (family 850)");
}

} // namespace
