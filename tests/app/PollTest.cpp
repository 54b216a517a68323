/*
 * Tests the main window's servo poll against a simulated adapter. The fixture plugs in an adapter
 * in servo mode, builds the window and stops its timer, so each call to tmr1Timer is exactly one
 * poll. The tests then attach, change or remove the simulated servo, or queue faults. They check
 * the log lines, the identity labels, the page shown, and the session's family, presence and busy
 * state. READ, WRITE and default clicks show how commands depend on what the last poll left.
 */
#include "widgets/CornerButton.h"
#include "link/Protocol.h"
#include "tests/support/QtEnvironment.h"
#include "tests/app/SimWindow.h"

#include <QSlider>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

// A connected adapter with the poll driven by the test.
class Poll : public ::testing::Test {
protected:
    // Member initialisers run first, so the adapter is already plugged in here. Its mode is set
    // before start() so the window's first look sees servo mode. holdPoll() must follow start()
    // because the timer belongs to the window that start() creates.
    Poll()
    {
        adapter->mode = proto::kModeServo;
        sim.start();
        sim.holdPoll();
    }

    // Drops the two lines the log holds before any poll, so an empty list means the polls logged
    // nothing.
    QStringList linesAfterConnect() const { return sim.log().mid(2); }
    QString page() { return form().controls().cxpgcntrl1->currentWidget()->objectName(); }
    TForm1& form() { return sim.form(); }

    SimWindow sim;
    SimAdapter* adapter = sim.jv1.plugAdapter();
};

// Plug-in and removal are logged on edges only. A first poll without a servo logs nothing, three
// polls with one give a single plug-in line, and two polls without it give a single removal line.
TEST_F(Poll, OnePlugInAndOneRemovalPerServo)
{
    form().tmr1Timer();
    EXPECT_TRUE(linesAfterConnect().isEmpty());
    adapter->servo = SimServo::family850();
    for (int i = 0; i < 3; ++i)
        form().tmr1Timer();
    adapter->servo.reset();
    for (int i = 0; i < 2; ++i)
        form().tmr1Timer();
    EXPECT_EQ(linesAfterConnect(), (QStringList{"Servo plug-in!", "Servo remove!"}));
    // Identity and block were read once, on the plug-in edge.
    EXPECT_EQ(adapter->receivedWith(proto::kCmdReadBlock).size(), 2U);
    // The poll uses the identity frame 4, 138, 0, 0, 4 with zeros after it.
    Report request{};
    // The {} zero-initialises the report, so only bytes 0, 1 and 4 are set here. Every identity
    // report the adapter received must equal it byte for byte.
    request[0] = 4;
    request[1] = proto::kCmdIdentity;
    request[4] = 4;
    for (const Report& r : adapter->receivedWith(proto::kCmdIdentity))
        EXPECT_EQ(r, request);
}

TEST_F(Poll, PlugInShowsIdentityAndParameters)
{
    adapter->servo = SimServo::family850();
    // Each version byte shows as two hex digits after V: 0x02, 0x0E, 0x07 give V020E07.
    adapter->servo->version = {0x02, 0x0E, 0x07};
    form().tmr1Timer();
    const auto& ui = form().controls();
    EXPECT_EQ(ui.cxlblFirm->text(), QStringLiteral("Version: V020E07"));
    EXPECT_EQ(ui.cxlblServoName->text(), QStringLiteral("Servo: SP 850"));
    EXPECT_EQ(ui.cxlblManuf->text(), QStringLiteral("Production: 2021/5/17"));
    EXPECT_EQ(page(), QStringLiteral("cxtbsht1"));
    // The angle slider takes byte 4 of the servo's parameter memory.
    EXPECT_EQ(ui.rztrAngle->value(), adapter->servo->memory[4]);
    EXPECT_EQ(form().session().family(), Family::Full850);
    EXPECT_EQ(form().session().servoName(), QStringLiteral("SP 850"));
    // The poll's block goes to the controls only.
    EXPECT_EQ(form().session().block(), ParamBlockBytes{});
}

TEST_F(Poll, CompactServo)
{
    // A family 855 servo gets page cxtbsht4 and its own labels cxlbl5 to cxlbl7. It leaves the 850
    // name label with its bare prefix and disables the default button.
    adapter->servo = SimServo::family855();
    form().tmr1Timer();
    const auto& ui = form().controls();
    EXPECT_EQ(page(), QStringLiteral("cxtbsht4"));
    EXPECT_EQ(ui.cxlbl5->text(), QStringLiteral("Servo: SP 855"));
    EXPECT_EQ(ui.cxlbl6->text(), QStringLiteral("Production: 2022/3/9"));
    EXPECT_EQ(ui.cxlbl7->text(), QStringLiteral("Version: V020E01"));
    EXPECT_EQ(ui.cxlblServoName->text(), QStringLiteral("Servo: "));
    EXPECT_FALSE(ui.vgcrnrbtnCornerButton9->isEnabled());
    EXPECT_EQ(ui.rztr3->value(), 200);
}

TEST_F(Poll, WhatCountsAsNoServo)
{
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t version2;
    };
    // Each case turns the present 855 into something the poll reads as no servo. Only the first
    // case logs a removal: the later ones find the servo already absent, so no further edge
    // appears.
    const Case cases[] = {{"type 3, version byte 13", 3, 13}, {"type 2", 2, 14}, {"type 9", 9, 14}};
    adapter->servo = SimServo::family855();
    form().tmr1Timer();
    ASSERT_EQ(page(), QStringLiteral("cxtbsht4"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        adapter->servo->typeCode = c.type;
        adapter->servo->version[1] = c.version2;
        form().tmr1Timer();
        EXPECT_EQ(form().session().family(), Family::None);
        EXPECT_FALSE(form().session().servoPresent());
        EXPECT_EQ(page(), QStringLiteral("cxtbsht1"));
    }
    EXPECT_EQ(linesAfterConnect(), (QStringList{"Servo plug-in!", "Servo remove!"}));
}

// The default button is enabled for production dates from 2020/5/1 on: 2020/4/30 leaves it
// disabled, 2020/5/1 enables it.
TEST_F(Poll, DefaultFollowsTheProductionDate)
{
    struct Case {
        int year, month, day;
        bool enabled;
    };
    const Case cases[] = {
        {2019, 12, 31, false}, {2020, 4, 30, false}, {2020, 5, 1, true}, {2021, 1, 1, true}, {2019, 6, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "/" << c.month << "/" << c.day);
        adapter->servo = SimServo::family850();
        adapter->servo->setProductionDate(c.year, c.month, c.day);
        form().tmr1Timer();
        EXPECT_EQ(form().controls().vgcrnrbtnCornerButton9->isEnabled(), c.enabled);
        // Removing the servo and polling once more makes the next case a fresh plug-in edge.
        adapter->servo.reset();
        form().tmr1Timer();
    }
}

TEST_F(Poll, FailedExchangeHoldsCommandsOffUntilAPollSucceeds)
{
    adapter->servo = SimServo::family850();
    form().tmr1Timer();
    // No reply to the identity request leaves the poll marked busy while the servo still counts as
    // present. READ is then refused with Error 01 and sends nothing, as the unchanged received
    // count shows.
    adapter->addFault({SimFault::Kind::NoReply, proto::kCmdIdentity, 0, 0});
    form().tmr1Timer();
    EXPECT_TRUE(form().session().pollBusy());
    EXPECT_TRUE(form().session().servoPresent());
    const std::size_t sent = adapter->received.size();
    form().imgReadClick();
    EXPECT_EQ(sim.log().back(), QStringLiteral("Error 01:Please check connect of module!"));
    EXPECT_EQ(adapter->received.size(), sent);

    // A poll that succeeds clears the busy flag, after which READ works again.
    form().tmr1Timer();
    EXPECT_FALSE(form().session().pollBusy());
    form().imgReadClick();
    EXPECT_EQ(sim.log().back(), QStringLiteral("Success read parameter!"));
    // The failed poll neither removed the servo nor plugged it in again.
    EXPECT_EQ(sim.log().count(QStringLiteral("Servo plug-in!")), 1);
    EXPECT_EQ(sim.log().count(QStringLiteral("Servo remove!")), 0);
}

TEST_F(Poll, FailedBlockReadKeepsTheEdgeAndTheControls)
{
    adapter->servo = SimServo::family850();
    // Fails a block read while identity still answers. The plug-in edge is logged and the version
    // label is filled from identity, but the name label and the angle slider keep their values.
    adapter->addFault({SimFault::Kind::Status0, proto::kCmdReadBlock, 1, 0});
    const int travel = form().controls().rztrAngle->value();
    form().tmr1Timer();
    EXPECT_EQ(linesAfterConnect(), QStringList{"Servo plug-in!"});
    EXPECT_EQ(form().controls().cxlblFirm->text(), QStringLiteral("Version: V010E05"));
    EXPECT_EQ(form().controls().cxlblServoName->text(), QStringLiteral("Servo: "));
    EXPECT_EQ(form().controls().rztrAngle->value(), travel);
    form().tmr1Timer();
    // The second poll, with the servo still present, brings the block-read reports to two in all.
    EXPECT_EQ(adapter->receivedWith(proto::kCmdReadBlock).size(), 2U);
}

TEST_F(Poll, Type2IsNoServoForThePollButReadTakesItAs760)
{
    // The poll does not take type 2 as a servo, so no plug-in line appears. READ still identifies
    // it as Legacy760 and fills the version label without logging an edge.
    adapter->servo = SimServo::family760();
    form().tmr1Timer();
    EXPECT_TRUE(linesAfterConnect().isEmpty());
    form().imgReadClick();
    EXPECT_TRUE(linesAfterConnect().isEmpty());
    EXPECT_EQ(form().session().family(), Family::Legacy760);
    EXPECT_EQ(form().controls().cxlblFirm->text(), QStringLiteral("Version: V010E00"));

    // WRITE sends the 760 block back whole.
    const ParamBlockBytes before = adapter->servo->memory;
    // Cleared so that only the WRITE's reports are counted below.
    adapter->received.clear();
    form().img5Click();
    EXPECT_EQ(sim.log().back(), QStringLiteral("Success write parameter!"));
    EXPECT_EQ(adapter->servo->memory, before);
    ASSERT_EQ(adapter->receivedWith(proto::kCmdWriteBlock).size(), 2U);
}

TEST_F(Poll, NotReadyOnlyClearsTheBusyFlag)
{
    // Even with no servo attached, a failed identity exchange sets the busy flag.
    adapter->addFault({SimFault::Kind::NoReply, proto::kCmdIdentity, 0, 0});
    form().tmr1Timer();
    ASSERT_TRUE(form().session().pollBusy());
    sim.jv1.unplug(adapter);
    SimWindow::settle();
    ASSERT_FALSE(form().session().adapterReady());
    // This poll clears the busy flag even though the adapter is no longer ready.
    form().tmr1Timer();
    EXPECT_FALSE(form().session().pollBusy());
}

} // namespace
