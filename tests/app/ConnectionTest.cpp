/*
 * Checks how the main window finds, prepares and releases the adapter at start-up and on plug
 * events. It looks at what is logged, whether the session marks the adapter ready, whether the 300
 * ms poll timer runs, and which of two indicator pictures sits at x 16. An adapter in servo mode
 * is used as it is, and one in mode 0 is switched. An adapter in any other mode, or one that does
 * not answer, stays checked out but is not prepared, and nothing is logged for it. Tests call
 * settle after device changes and before checking.
 */
#include "widgets/Picture.h"
#include "link/Protocol.h"
#include "tests/support/QtEnvironment.h"
#include "tests/app/SimWindow.h"

#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Product name of the simulated adapter; the start log echoes it after the Info: prefix.
const QString kAdapterName = QStringLiteral("USB Servo Programmer 1.2");

class Connection : public ::testing::Test {
protected:
    SimWindow sim;
    SimAdapter* adapter = sim.jv1.plugAdapter(kAdapterName);

    // Connected means the connection picture is shown, the idle one hidden, and the shown one at x
    // 16; idleIndicator checks the same spot for the other picture.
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
};

TEST_F(Connection, AdapterInServoModeConnectsAtOnce)
{
    adapter->mode = proto::kModeServo;
    TForm1& form = sim.start();
    EXPECT_EQ(sim.log(), (QStringList{"Info:" + kAdapterName, "Adapter plug-in!"}));
    EXPECT_TRUE(form.session().adapterReady());
    EXPECT_TRUE(form.controls().tmr1->isActive());
    EXPECT_EQ(form.controls().tmr1->interval(), 300);
    EXPECT_TRUE(connectedIndicator());
    // Only the mode was asked for: no mode change.
    ASSERT_EQ(adapter->received.size(), 1U);
    EXPECT_EQ(adapter->received[0][1], proto::kCmdAdapterState);
    EXPECT_TRUE(adapter->receivedWith(proto::kCmdSetMode).empty());
}

TEST_F(Connection, AdapterInMode0IsSwitchedWithItsOwnAnswer)
{
    adapter->mode = proto::kModeIdle;
    TForm1& form = sim.start();
    EXPECT_EQ(sim.log(), (QStringList{"Info:" + kAdapterName, "Adapter plug-in!"}));
    EXPECT_TRUE(form.session().adapterReady());
    // Three frames: a state query, the mode change, then a second state query; the change frame's
    // first five bytes are pinned as given.
    ASSERT_EQ(adapter->received.size(), 3U);
    const Report& set = adapter->received[1];
    EXPECT_EQ((std::vector<int>{set[0], set[1], set[2], set[3], set[4]}), (std::vector<int>{4, 144, 14, 0, 32}));
    // The adapter's own 32-byte answer goes back with the mode change: its mode, then the
    // simulator's state bytes 0x41, 0x42, ...
    EXPECT_EQ(set[5], 0);
    // Bytes 6 to 36 count up from 0x41: at i = 1 byte 6 must be 0x41, at i = 31 byte 36 must be
    // 0x5F.
    for (int i = 1; i < 32; ++i)
        EXPECT_EQ(set[static_cast<std::size_t>(5 + i)], 0x40 + i) << i;
    EXPECT_EQ(adapter->received[2][1], proto::kCmdAdapterState);
}

TEST_F(Connection, AdapterThatWillNotServeIsHeldSilently)
{
    struct Case {
        const char* what;
        std::uint8_t mode;
        bool acceptsModeChange;
        bool replies;
    };
    // Mode 7 is neither idle nor servo; a mode-0 adapter that refuses the change; an adapter that
    // never answers the state query.
    const Case cases[] = {
        {"another mode", 7, true, true},
        {"mode 0 twice", 0, false, true},
        {"no answer", 14, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own window, so an adapter held by an earlier case cannot affect it.
        SimWindow other;
        SimAdapter* a = other.jv1.plugAdapter(kAdapterName);
        a->mode = c.mode;
        a->acceptsModeChange = c.acceptsModeChange;
        if (!c.replies)
            a->addFault({SimFault::Kind::NoReply, proto::kCmdAdapterState, 0, 0});
        TForm1& form = other.start();
        // Only the start line is logged: an adapter that is not prepared gets no Info line and no
        // plug-in message.
        EXPECT_EQ(other.log(), QStringList{"V0.147"});
        EXPECT_EQ(form.session().adapter(), a);
        // The session keeps the adapter checked out even though it is not ready, which is why the
        // unplug below must clear it.
        EXPECT_TRUE(other.jv1.isCheckedOut(a));
        EXPECT_FALSE(form.session().adapterReady());
        EXPECT_FALSE(form.controls().tmr1->isActive());
        EXPECT_FALSE(form.session().adapterPrepared());

        // Unplugging an adapter that was never prepared says nothing either.
        other.jv1.unplug(a);
        SimWindow::settle();
        EXPECT_EQ(other.log(), QStringList{"V0.147"});
        EXPECT_EQ(form.session().adapter(), nullptr);
    }
}

TEST_F(Connection, EmptyProductName)
{
    SimWindow other;
    // An empty name still yields the Info line, with nothing after its prefix.
    other.jv1.plugAdapter(QString())->mode = proto::kModeServo;
    other.start();
    EXPECT_EQ(other.log(), (QStringList{"Info:", "Adapter plug-in!"}));
}

TEST_F(Connection, UnplugUndoesTheConnection)
{
    adapter->mode = proto::kModeServo;
    adapter->servo = SimServo::family850();
    TForm1& form = sim.start();
    // The poll fills the servo labels and the timer is restarted by hand, so the unplug has both
    // to undo.
    sim.holdPoll();
    form.tmr1Timer();
    EXPECT_NE(form.controls().cxlblServoName->text(), QStringLiteral("Servo: "));
    form.controls().tmr1->start();

    sim.jv1.unplug(adapter);
    SimWindow::settle();
    EXPECT_EQ(sim.log().back(), QStringLiteral("Adapter remove!"));
    EXPECT_FALSE(form.controls().tmr1->isActive());
    EXPECT_FALSE(form.session().adapterReady());
    EXPECT_EQ(form.session().adapter(), nullptr);
    EXPECT_TRUE(idleIndicator());
    // The unplugged adapter no longer appears among the devices.
    EXPECT_EQ(sim.jv1.devices().size(), 0U);
    const std::pair<QLabel*, const char*> labels[] = {
        {form.controls().cxlblServoName, "Servo: "}, {form.controls().cxlblManuf, "Production: "},
        {form.controls().cxlblFirm, "Version: "},    {form.controls().cxlbl5, "Servo: "},
        {form.controls().cxlbl6, "Production: "},    {form.controls().cxlbl7, "Version: "},
    };
    for (const auto& [label, text] : labels)
        EXPECT_EQ(label->text(), QLatin1String(text)) << label->objectName().toStdString();
}

TEST_F(Connection, UnrelatedDevicesChangeNothing)
{
    adapter->mode = proto::kModeServo;
    TForm1& form = sim.start();
    const QStringList before = sim.log();
    // A device with ids other than the adapter's; plugging and unplugging it must add no frame,
    // log line or indicator change.
    SimAdapter* keyboard = sim.jv1.plugDevice(0x046D, 0xC31C, QStringLiteral("Keyboard"));
    SimWindow::settle();
    sim.jv1.unplug(keyboard);
    SimWindow::settle();
    EXPECT_EQ(sim.log(), before);
    EXPECT_TRUE(form.session().adapterReady());
    EXPECT_TRUE(connectedIndicator());
    EXPECT_EQ(adapter->received.size(), 1U);
}

TEST_F(Connection, CheckOutFailureNamesItsCause)
{
    // The check-out error is logged word for word after the start line, and the adapter receives
    // no frame.
    sim.jv1.setOpenError(QStringLiteral("No permission to open /dev/hidraw3 (install the udev rule from README)."));
    TForm1& form = sim.start();
    EXPECT_EQ(sim.log(), (QStringList{"V0.147", "No permission to open /dev/hidraw3 (install the udev rule from README)."}));
    EXPECT_EQ(form.session().adapter(), nullptr);
    EXPECT_TRUE(idleIndicator());
    EXPECT_TRUE(adapter->received.empty());
}

} // namespace
