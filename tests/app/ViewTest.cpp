// What the window shows of the session's outcomes: the log, the link icons, the poll timer, the
// identity labels, the pages, the DEFAULT button and the editor's controls. The protocol behind
// them is tested on the session.
#include "common/StatusLines.h"
#include "link/Protocol.h"
#include "tests/app/SimWindow.h"
#include "tests/support/QtEnvironment.h"
#include "widgets/CornerButton.h"
#include "widgets/Picture.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kAdapterName = QStringLiteral("USB Servo Programmer 1.2");

class View : public ::testing::Test {
protected:
    // Starts the window on an adapter in servo mode with `servo` behind it; the test runs the polls.
    TForm1& start(std::optional<SimServo> servo)
    {
        adapter->mode = proto::kModeServo;
        adapter->servo = std::move(servo);
        sim.start();
        sim.holdPoll();
        return sim.form();
    }

    bool connectedIndicator()
    {
        const auto& ui = sim.form().controls();
        return ui.imgConn->isVisibleTo(&sim.form()) && !ui.imgNoConn->isVisibleTo(&sim.form())
            && ui.imgConn->x() == 16;
    }
    bool idleIndicator()
    {
        const auto& ui = sim.form().controls();
        return ui.imgNoConn->isVisibleTo(&sim.form()) && !ui.imgConn->isVisibleTo(&sim.form())
            && ui.imgNoConn->x() == 16;
    }
    QString page() { return sim.form().controls().cxpgcntrl1->currentWidget()->objectName(); }

    SimWindow sim;
    SimAdapter* adapter = sim.jv1.plugAdapter(kAdapterName);
};

TEST_F(View, ConnectionReplacesTheLogLightsTheLinkAndStartsThePoll)
{
    adapter->mode = proto::kModeServo;
    TForm1& form = sim.start();
    EXPECT_EQ(sim.log(), (QStringList{"Info:" + kAdapterName, "Adapter plug-in!"}));
    EXPECT_TRUE(form.controls().tmr1->isActive());
    EXPECT_EQ(form.controls().tmr1->interval(), 300);
    EXPECT_TRUE(connectedIndicator());
}

TEST_F(View, UnplugStopsThePollAndEmptiesTheIdentity)
{
    TForm1& form = start(SimServo::family850());
    form.tmr1Timer();
    EXPECT_NE(form.controls().cxlblServoName->text(), QStringLiteral("Servo: "));
    form.controls().tmr1->start();

    sim.jv1.unplug(adapter);
    SimWindow::settle();
    EXPECT_EQ(sim.log().back(), lines::kAdapterRemove);
    EXPECT_FALSE(form.controls().tmr1->isActive());
    EXPECT_TRUE(idleIndicator());
    const std::pair<QLabel*, const char*> labels[] = {
        {form.controls().cxlblServoName, "Servo: "}, {form.controls().cxlblManuf, "Production: "},
        {form.controls().cxlblFirm, "Version: "},    {form.controls().cxlbl5, "Servo: "},
        {form.controls().cxlbl6, "Production: "},    {form.controls().cxlbl7, "Version: "},
    };
    for (const auto& [label, text] : labels)
        EXPECT_EQ(label->text(), QLatin1String(text)) << label->objectName().toStdString();
}

TEST_F(View, CheckOutFailureFollowsTheVersionLine)
{
    sim.jv1.setOpenError(QStringLiteral("No permission to open /dev/hidraw3 (install the udev rule from README)."));
    sim.start();
    EXPECT_EQ(sim.log(), (QStringList{VersionLine(), "No permission to open /dev/hidraw3 (install the udev rule from README)."}));
    EXPECT_TRUE(idleIndicator());
}

TEST_F(View, PlugInShowsIdentityAndParameters)
{
    SimServo servo = SimServo::family850();
    servo.version = {0x02, 0x0E, 0x07};
    TForm1& form = start(servo);
    form.tmr1Timer();
    const auto& ui = form.controls();
    EXPECT_EQ(ui.cxlblFirm->text(), QStringLiteral("Version: V020E07"));
    EXPECT_EQ(ui.cxlblServoName->text(), QStringLiteral("Servo: SP 850"));
    EXPECT_EQ(ui.cxlblManuf->text(), QStringLiteral("Production: 2021/5/17"));
    EXPECT_EQ(page(), QStringLiteral("cxtbsht1"));
    EXPECT_EQ(ui.rztrAngle->value(), adapter->servo->memory[4]);
}

TEST_F(View, CompactServoHasAPageOfItsOwn)
{
    TForm1& form = start(SimServo::family855());
    form.tmr1Timer();
    const auto& ui = form.controls();
    EXPECT_EQ(page(), QStringLiteral("cxtbsht4"));
    EXPECT_EQ(ui.cxlbl5->text(), QStringLiteral("Servo: SP 855"));
    EXPECT_EQ(ui.cxlbl6->text(), QStringLiteral("Production: 2022/3/9"));
    EXPECT_EQ(ui.cxlbl7->text(), QStringLiteral("Version: V020E01"));
    EXPECT_EQ(ui.cxlblServoName->text(), QStringLiteral("Servo: "));
    EXPECT_FALSE(ui.vgcrnrbtnCornerButton9->isEnabled());
    EXPECT_EQ(ui.rztr3->value(), 200);

    // The page shown is the page the settings came from: a poll that finds a servo of no family
    // does not put another page's controls in its place.
    adapter->servo->typeCode = 9;
    form.tmr1Timer();
    EXPECT_EQ(page(), QStringLiteral("cxtbsht4"));
}

TEST_F(View, DefaultButtonFollowsTheServo)
{
    TForm1& form = start(std::nullopt);
    for (const auto& [day, enabled] : {std::pair{30, false}, std::pair{1, true}}) {
        adapter->servo = SimServo::family850();
        adapter->servo->setProductionDate(2020, day == 1 ? 5 : 4, day);
        form.tmr1Timer();
        EXPECT_EQ(form.controls().vgcrnrbtnCornerButton9->isEnabled(), enabled) << day;
        adapter->servo.reset();
        form.tmr1Timer();
    }
}

// A servo identified by the poll, and the log as it was then.
class ViewCommands : public View {
protected:
    ViewCommands()
    {
        start(SimServo::family850());
        form().tmr1Timer();
        adapter->received.clear();
    }

    TForm1& form() { return sim.form(); }
    QString lastLine() const { return sim.log().back(); }
};

TEST_F(ViewCommands, CommandButtonsRunTheirCommands)
{
    const std::pair<const char*, const char*> commands[] = {
        {"vgcrnrbtnCornerButton1", "Success read parameter!"},
        {"vgcrnrbtnCornerButton2", "Success write parameter!"},
        {"vgcrnrbtnCornerButton9", "Success to default!"},
    };
    for (const auto& [button, line] : commands) {
        control<QAbstractButton>(form(), button)->click();
        EXPECT_EQ(lastLine(), QLatin1String(line)) << button;
    }
}

TEST_F(ViewCommands, ReadShowsTheServo)
{
    adapter->servo->memory[4] = 99;
    adapter->servo->setProductionDate(2020, 4, 30);
    form().imgReadClick();
    EXPECT_EQ(lastLine(), lines::kReadDone);
    EXPECT_EQ(form().controls().rztrAngle->value(), 99);
    EXPECT_EQ(form().controls().cxlblManuf->text(), QStringLiteral("Production: 2020/4/30"));
    EXPECT_FALSE(form().controls().vgcrnrbtnCornerButton9->isEnabled());
}

TEST_F(ViewCommands, WriteStoresExactlyTheEditedFields)
{
    const ParamBlockBytes before = adapter->servo->memory;
    form().controls().rztrAngle->setValue(77);
    form().controls().ckInv->setChecked(true);
    form().img5Click();
    EXPECT_EQ(lastLine(), lines::kWriteDone);
    ParamBlockBytes expected = before;
    expected[4] = expected[5] = 77;
    expected[37] ^= 0x03; // inversion on, and its toggle flipped
    EXPECT_EQ(adapter->servo->memory, expected);
    EXPECT_EQ(form().session().block(), expected);
}

TEST_F(ViewCommands, WriteWithOverloadOffKeepsTheServosLevels)
{
    adapter->servo->memory[53] = 1;
    adapter->servo->memory[58] = 2;
    form().controls().ckOLpro->setChecked(false);
    form().img5Click();
    EXPECT_EQ(adapter->servo->memory[53], 1);
    EXPECT_EQ(adapter->servo->memory[58], 2);
    EXPECT_EQ(adapter->servo->memory[37] & 0x80, 0);
}

TEST_F(ViewCommands, FailedReadKeepsTheControls)
{
    form().controls().rztrAngle->setValue(33);
    adapter->addFault({SimFault::Kind::Status0, proto::kCmdReadBlock, 1, 0});
    form().imgReadClick();
    EXPECT_EQ(lastLine(), lines::kReadFailed);
    EXPECT_EQ(form().controls().rztrAngle->value(), 33);
}

// A servo swapped while nothing watched (the poll held): WRITE stores only into a servo of the model
// whose page is shown. Another model is shown as a plug-in shows it and gets nothing; another servo
// of the same model gets the page's settings over its own bytes, the usual way to copy settings.
TEST_F(ViewCommands, WriteStoresOnlyIntoTheModelShown)
{
    form().controls().rztrAngle->setValue(77);
    SimServo sameModel = SimServo::family850();
    sameModel.memory[4] = sameModel.memory[5] = 12;
    sameModel.memory[90] = 0x5A; // a byte of its own that no page shows
    adapter->servo = sameModel;
    form().img5Click();
    EXPECT_EQ(lastLine(), lines::kWriteDone);
    EXPECT_EQ(adapter->servo->memory[4], 77);
    EXPECT_EQ(adapter->servo->memory[90], 0x5A);

    adapter->servo = SimServo::family855();
    adapter->received.clear();
    const ParamBlockBytes untouched = adapter->servo->memory;
    form().img5Click();
    EXPECT_EQ(sim.log().mid(sim.log().size() - 2),
              (QStringList{"Servo plug-in!", "Error 07:Another servo is connected, please READ first."}));
    EXPECT_TRUE(adapter->receivedWith(proto::kCmdWriteBlock).empty());
    EXPECT_EQ(adapter->servo->memory, untouched);
    EXPECT_EQ(page(), QStringLiteral("cxtbsht4"));
}

} // namespace
