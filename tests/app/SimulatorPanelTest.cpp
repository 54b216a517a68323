#include "app/SimulatorPanel.h"
#include "app/Unit1.h"
#include "link/Protocol.h"
#include "sim/SimController.h"
#include "tests/app/SimWindow.h"
#include "tests/support/QtEnvironment.h"

#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>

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
    EXPECT_EQ(lastLine(), QStringLiteral("Servo plug-in!"));
    click("servoButton");
    form().tmr1Timer();
    EXPECT_EQ(lastLine(), QStringLiteral("Servo remove!"));
    EXPECT_EQ(control<QPushButton>(panel, "servoButton")->text(), QStringLiteral("Attach servo"));
    click("servoButton");
    form().tmr1Timer();
    EXPECT_EQ(lastLine(), QStringLiteral("Servo plug-in!"));

    click("adapterButton");
    SimWindow::settle();
    EXPECT_EQ(lastLine(), QStringLiteral("Adapter remove!"));
    EXPECT_EQ(control<QPushButton>(panel, "adapterButton")->text(), QStringLiteral("Plug adapter in"));
    click("adapterButton");
    SimWindow::settle();
    form().tmr1Timer();
    EXPECT_EQ(sim.log().mid(sim.log().size() - 3),
              (QStringList{"Info:USB Servo Programmer 1.2", "Adapter plug-in!", "Servo plug-in!"}));
}

TEST_F(Panel, AnotherModelIsSeenAsTheHardwareWouldShowIt)
{
    auto* models = control<QComboBox>(panel, "modelBox");
    ASSERT_EQ(models->count(), SimulatorPanel::modelNames().size());
    models->setCurrentIndex(1); // family 855
    form().tmr1Timer();
    EXPECT_EQ(form().controls().cxpgcntrl1->currentWidget(), form().controls().cxtbsht4);
    models->setCurrentIndex(4); // unknown
    form().tmr1Timer();
    EXPECT_EQ(lastLine(), QStringLiteral("Servo remove!"));
    form().imgReadClick();
    EXPECT_EQ(lastLine(), QStringLiteral("Error 02:Please check connect of module!"));
}

TEST_F(Panel, TheNextReplyFails)
{
    const std::pair<const char*, const char*> cases[] = {
        {"noReplyButton", "Error 02:Please check connect of module!"},
        {"status0Button", "Error 02:Please check connect of module!"},
        {"errorByteButton", "Error 02:Please check connect of module!"},
    };
    for (const auto& [button, line] : cases) {
        SCOPED_TRACE(button);
        click(button);
        form().imgReadClick();
        EXPECT_EQ(lastLine(), QLatin1String(line));
        form().imgReadClick(); // only the next one
        EXPECT_EQ(lastLine(), QStringLiteral("Success read parameter!"));
    }
}

} // namespace
