/*
 * Tests how the session takes up a simulated adapter. An adapter already in servo mode links at
 * once, one in mode 0 is switched, and one that will not serve is held without a word. Each test
 * plugs devices into jv1 and calls settle() to run the queued arrival and removal notifications.
 * It then checks the recorded log, the link and poll-timer signals, and the reports the adapter
 * received. Unplugging, unrelated devices, open failures and a second adapter, which prepares the
 * held one again rather than replacing it, are covered too.
 */
#include "common/StatusLines.h"
#include "link/Protocol.h"
#include "tests/session/SimSession.h"

namespace {

// The product name is expected back verbatim after "Info:" in the adapter's first log line.
const QString kAdapterName = QStringLiteral("USB Servo Programmer 1.2");

using Connection = SimSession;

// Preparation of an adapter already in servo mode needs a single state query, and the log is
// cleared once before the two adapter lines.
TEST_F(Connection, AdapterInServoModeConnectsAtOnce)
{
    SimAdapter* adapter = jv1.plugAdapter(kAdapterName);
    adapter->mode = proto::kModeServo;
    settle();
    EXPECT_EQ(log, (QStringList{"Info:" + kAdapterName, "Adapter plug-in!"}));
    EXPECT_EQ(logClears, 1);
    EXPECT_TRUE(session.adapterReady());
    EXPECT_TRUE(session.adapterPrepared());
    EXPECT_EQ(linked, true);
    EXPECT_EQ(pollTimer, true);
    // Only the mode was asked for: no mode change.
    ASSERT_EQ(adapter->received.size(), 1U);
    // Byte 1 of a report holds its command, as in the identity frame checked in PollTest.
    EXPECT_EQ(adapter->received[0][1], proto::kCmdAdapterState);
    EXPECT_TRUE(adapter->receivedWith(proto::kCmdSetMode).empty());
}

// Mode 0 leads to a mode change, so three reports arrive: the state query, the mode change
// carrying the adapter's answer, and a second state query.
TEST_F(Connection, AdapterInMode0IsSwitchedWithItsOwnAnswer)
{
    SimAdapter* adapter = jv1.plugAdapter(kAdapterName);
    adapter->mode = proto::kModeIdle;
    settle();
    // The switch's line goes when the log is cleared for the adapter's lines.
    EXPECT_EQ(said, (QStringList{"Initial read parameter!", "Info:" + kAdapterName, "Adapter plug-in!"}));
    EXPECT_EQ(log, (QStringList{"Info:" + kAdapterName, "Adapter plug-in!"}));
    EXPECT_EQ(logClears, 1);
    EXPECT_TRUE(session.adapterReady());
    ASSERT_EQ(adapter->received.size(), 3U);
    // received[0] is the first state query and received[2] the one after the switch.
    const Report& set = adapter->received[1];
    EXPECT_EQ((std::vector<int>{set[0], set[1], set[2], set[3], set[4]}), (std::vector<int>{4, 144, 14, 0, 32}));
    // The adapter's own 32-byte answer goes back with the mode change: its mode, then the
    // simulator's state bytes 0x41, 0x42, ...
    EXPECT_EQ(set[5], 0);
    // Traced: i = 1 expects set[6] == 0x41, and i = 31 expects set[36] == 0x5F.
    for (int i = 1; i < 32; ++i)
        EXPECT_EQ(set[static_cast<std::size_t>(5 + i)], 0x40 + i) << i;
    EXPECT_EQ(adapter->received[2][1], proto::kCmdAdapterState);
}

// Three ways preparation fails. Each leaves the adapter held and checked out but neither ready nor
// prepared, with no log line, no clearing and the poll timer never turned on.
TEST_F(Connection, AdapterThatWillNotServeIsHeldSilently)
{
    struct Case {
        const char* what;
        std::uint8_t mode;
        bool acceptsModeChange;
        bool replies;
    };
    // The cases are a mode that is neither servo nor 0, a mode 0 adapter that refuses the change,
    // and a state query that gets no reply.
    const Case cases[] = {
        {"another mode", 7, true, true},
        {"mode 0 twice", 0, false, true},
        {"no answer", 14, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimAdapter* a = jv1.plugAdapter(kAdapterName);
        a->mode = c.mode;
        a->acceptsModeChange = c.acceptsModeChange;
        if (!c.replies)
            a->addFault({SimFault::Kind::NoReply, proto::kCmdAdapterState, 0, 0});
        settle();
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(logClears, 0);
        // EXPECT_NE against true accepts both nullopt and false, so the timer may have been left
        // unreported.
        EXPECT_NE(pollTimer, true);
        EXPECT_EQ(session.adapter(), a);
        EXPECT_TRUE(jv1.isCheckedOut(a));
        EXPECT_FALSE(session.adapterReady());
        EXPECT_FALSE(session.adapterPrepared());

        // Unplugging an adapter that was never prepared says nothing either.
        unplug(a);
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(session.adapter(), nullptr);
    }
}

// An empty product name still yields the "Info:" line, just with nothing after the colon.
TEST_F(Connection, EmptyProductName)
{
    jv1.plugAdapter(QString())->mode = proto::kModeServo;
    settle();
    EXPECT_EQ(log, (QStringList{"Info:", "Adapter plug-in!"}));
}

// After a servo was identified, unplugging must undo every piece of state the connection and the
// poll set up.
TEST_F(Connection, UnplugUndoesTheConnection)
{
    SimAdapter* adapter = jv1.plugAdapter(kAdapterName);
    adapter->mode = proto::kModeServo;
    adapter->servo = SimServo::family850();
    settle();
    // One poll identifies the servo and fills the full identity panel.
    session.poll();
    ASSERT_EQ(panel(IdentityPanel::Full).name, QStringLiteral("SP 850"));
    ASSERT_EQ(session.family(), Family::Full850);

    unplug(adapter);
    // The removal line ends the log, and a single identity reset clears both panels.
    EXPECT_EQ(log.back(), lines::kAdapterRemove);
    EXPECT_EQ(pollTimer, false);
    EXPECT_EQ(linked, false);
    EXPECT_FALSE(session.adapterReady());
    EXPECT_EQ(session.adapter(), nullptr);
    EXPECT_FALSE(session.servoPresent());
    EXPECT_EQ(jv1.devices().size(), 0U);
    EXPECT_EQ(identityResets, 1);
    EXPECT_EQ(panel(IdentityPanel::Full), Panel{});
    EXPECT_EQ(panel(IdentityPanel::Compact), Panel{});
    EXPECT_EQ(session.info().productionDate, QString());
}

// A device with other ids must not be taken up, prepared or reported.
TEST_F(Connection, UnrelatedDevicesChangeNothing)
{
    SimAdapter* adapter = jv1.plugAdapter(kAdapterName);
    adapter->mode = proto::kModeServo;
    settle();
    const QStringList before = log;
    SimAdapter* keyboard = jv1.plugDevice(0x046D, 0xC31C, QStringLiteral("Keyboard"));
    settle();
    unplug(keyboard);
    EXPECT_EQ(log, before);
    EXPECT_TRUE(session.adapterReady());
    EXPECT_EQ(linked, true);
    EXPECT_EQ(pollTimer, true);
    // Only the initial state query was ever sent to the adapter.
    EXPECT_EQ(adapter->received.size(), 1U);
}

// The controller's open error text is logged on its own, and nothing is sent to the adapter.
TEST_F(Connection, CheckOutFailureNamesItsCause)
{
    SimAdapter* adapter = jv1.plugAdapter(kAdapterName);
    jv1.setOpenError(QStringLiteral("No permission to open /dev/hidraw3 (install the udev rule from README)."));
    settle();
    EXPECT_EQ(log, QStringList{"No permission to open /dev/hidraw3 (install the udev rule from README)."});
    EXPECT_EQ(session.adapter(), nullptr);
    EXPECT_EQ(linked, false);
    EXPECT_EQ(pollTimer, false);
    EXPECT_TRUE(adapter->received.empty());
}

// Another adapter of the same kind never replaces the held one: its arrival prepares the held
// adapter again, and the outcome is that preparation's.
TEST_F(Connection, SecondAdapterPreparesTheHeldOneAgain)
{
    SimAdapter* held = jv1.plugAdapter(kAdapterName);
    held->mode = proto::kModeServo;
    held->servo = SimServo::family850();
    settle();
    session.poll();
    ASSERT_TRUE(session.servoPresent());

    // The second adapter's arrival clears the log again (logClears goes to 2) and re-runs
    // preparation on the held adapter. The second adapter never receives a report.
    SimAdapter* second = jv1.plugAdapter(kAdapterName);
    second->mode = proto::kModeServo;
    settle();
    EXPECT_EQ(log, (QStringList{"Info:" + kAdapterName, "Adapter plug-in!"}));
    EXPECT_EQ(logClears, 2);
    EXPECT_EQ(session.adapter(), held);
    EXPECT_TRUE(second->received.empty());
    EXPECT_FALSE(session.servoPresent());
    // The forgotten servo is found again on the next poll as a fresh plug-in.
    session.poll();
    EXPECT_EQ(log.back(), lines::kServoPlugIn);

    // A preparation that fails leaves the link as it was, with the servo forgotten; the held
    // adapter's removal is then not reported.
    held->addFault({SimFault::Kind::NoReply, proto::kCmdAdapterState, 0, 0});
    // A third arrival re-prepares the held adapter, whose state query now gets no reply.
    jv1.plugAdapter(kAdapterName);
    settle();
    EXPECT_EQ(log.back(), lines::kServoPlugIn);
    EXPECT_FALSE(session.adapterPrepared());
    EXPECT_TRUE(session.adapterReady());
    EXPECT_EQ(linked, true);
    EXPECT_FALSE(session.servoPresent());
    // The failed preparation cleared the prepared flag, so the unplug adds no removal line, yet
    // link and timer still go off.
    unplug(held);
    EXPECT_EQ(log.back(), lines::kServoPlugIn);
    EXPECT_EQ(linked, false);
    EXPECT_EQ(pollTimer, false);
}

TEST_F(Connection, HeldAdapterThatWouldNotServeIsPreparedAgainWhenAnotherArrives)
{
    SimAdapter* held = jv1.plugAdapter(kAdapterName);
    // Mode 7 is neither servo nor 0, so the first preparation fails silently.
    held->mode = 7;
    settle();
    ASSERT_FALSE(session.adapterReady());
    held->mode = proto::kModeServo;
    // The arrival of another adapter re-prepares the held one, which now reports servo mode and
    // becomes ready.
    jv1.plugAdapter(kAdapterName);
    settle();
    EXPECT_EQ(session.adapter(), held);
    EXPECT_TRUE(session.adapterReady());
    EXPECT_EQ(log, (QStringList{"Info:" + kAdapterName, "Adapter plug-in!"}));
}

// The removal of an earlier connection is reported again when the next adapter cannot be opened.
TEST_F(Connection, CheckOutFailureAfterAConnection)
{
    SimAdapter* adapter = jv1.plugAdapter(kAdapterName);
    adapter->mode = proto::kModeServo;
    settle();
    // This unplug logs the first "Adapter remove!".
    unplug(adapter);
    jv1.setOpenError(QStringLiteral("taken"));
    jv1.plugAdapter(kAdapterName);
    // The failed open logs the removal a second time, then the error text.
    settle();
    EXPECT_EQ(log, (QStringList{"Info:" + kAdapterName, "Adapter plug-in!", "Adapter remove!", "Adapter remove!",
                                "taken"}));
    EXPECT_EQ(session.adapter(), nullptr);
    EXPECT_EQ(pollTimer, false);
}

} // namespace
