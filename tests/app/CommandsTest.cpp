/*
 * Drives the window's read, write and restore-defaults handlers against a simulated adapter and
 * servo. It checks the status log, the shown controls, the session's stored block and the frames
 * the adapter received. Each test starts from the Commands fixture: an adapter already in servo
 * mode carries a family-850 servo, and one poll run by hand has identified it. Faults queued on
 * the adapter make one chosen exchange go unanswered, carry an error or status byte, or return an
 * odd reply byte. The tests then check which message each fault produces and what state survives
 * it.
 */
#include "widgets/CornerButton.h"
#include "link/Protocol.h"
#include "tests/support/QtEnvironment.h"
#include "tests/app/SimWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

// A connected adapter with a family-850 servo that the poll has identified.
class Commands : public ::testing::Test {
protected:
    // Order matters: mode and servo are set before start so the start-up exchange sees a
    // servo-mode adapter; the poll is held, then run once by hand to identify the servo; clearing
    // received last leaves only the frames of the command under test.
    Commands()
    {
        adapter->mode = proto::kModeServo;
        adapter->servo = SimServo::family850();
        sim.start();
        sim.holdPoll();
        form().tmr1Timer();
        adapter->received.clear();
    }

    TForm1& form() { return sim.form(); }
    // Newest status-log line; the log must not be empty when it is called.
    QString lastLine() const { return sim.log().back(); }

    SimWindow sim;
    // Initialised after sim, which is declared first, so the constructor body can configure the
    // adapter before sim.start().
    SimAdapter* adapter = sim.jv1.plugAdapter();
};

TEST_F(Commands, ReadShowsTheServo)
{
    // Byte 4 is the travel the angle slider shows, so READ should put 99 on the slider.
    adapter->servo->memory[4] = 99;
    adapter->servo->setProductionDate(2020, 4, 30);
    form().imgReadClick();
    EXPECT_EQ(lastLine(), QStringLiteral("Success read parameter!"));
    EXPECT_EQ(form().controls().rztrAngle->value(), 99);
    EXPECT_EQ(form().controls().cxlblManuf->text(), QStringLiteral("Production: 2020/4/30"));
    // The button whose handler restores defaults stays disabled after a successful read.
    EXPECT_FALSE(form().controls().vgcrnrbtnCornerButton9->isEnabled());
    // Identity, then the block in two chunks.
    ASSERT_EQ(adapter->received.size(), 3U);
    // Only the first frame's command byte is checked; the two chunk frames are counted but not
    // inspected.
    EXPECT_EQ(adapter->received[0][1], proto::kCmdIdentity);
    // READ keeps its block to itself.
    EXPECT_EQ(form().session().block(), ParamBlockBytes{});
}

// The servo is swapped after the fixture's poll, so the family and name checked here come from
// READ's own identity exchange.
TEST_F(Commands, ReadOfACompactServoSetsOnlyTheFirstPagesVersion)
{
    adapter->servo = SimServo::family855();
    adapter->servo->version = {0x02, 0x09, 0x01}; // READ takes type 4 whatever its version
    form().imgReadClick();
    EXPECT_EQ(lastLine(), QStringLiteral("Success read parameter!"));
    EXPECT_EQ(form().session().family(), Family::Compact855);
    EXPECT_EQ(form().session().servoName(), QStringLiteral("SP 855"));
    // Each version byte shows as two hex digits: {0x02, 0x09, 0x01} gives V020901.
    EXPECT_EQ(form().controls().cxlblFirm->text(), QStringLiteral("Version: V020901"));
    // cxlbl7 keeps its bare prefix because only the first page's version label is filled.
    EXPECT_EQ(form().controls().cxlbl7->text(), QStringLiteral("Version: "));
    EXPECT_FALSE(form().controls().vgcrnrbtnCornerButton9->isEnabled());
}

TEST_F(Commands, ReadFailures)
{
    struct Case {
        const char* what;
        SimFault fault;
        const char* line;
        // True when identity itself failed, so the session forgets family and name and the labels
        // fall back to their prefixes.
        bool identityReset;
    };
    const Case cases[] = {
        {"identity unanswered", {SimFault::Kind::NoReply, proto::kCmdIdentity, 0, 0},
         "Error 02:Please check connect of module!", true},
        {"identity with an error", {SimFault::Kind::ErrorByte, proto::kCmdIdentity, 0, 2},
         "Error 02:Please check connect of module!", true},
        {"no known family", {SimFault::Kind::ReplyByte, proto::kCmdIdentity, 0, 7},
         "Error 02:Please check connect of module!", true},
        {"block's second chunk", {SimFault::Kind::Status0, proto::kCmdReadBlock, 1, 0},
         "Error 03:Can't read parameter!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form().tmr1Timer(); // identifies the servo again after a case that forgot it
        // Counting lines first lets the check below demand exactly one new line per failed READ.
        const int lines = static_cast<int>(sim.log().size());
        // A marker value: a failed READ must leave the slider as it was.
        form().controls().rztrAngle->setValue(33);
        adapter->addFault(c.fault);
        form().imgReadClick();
        // mid(lines) holds only this case's lines, so an extra or a missing message fails the
        // case.
        EXPECT_EQ(sim.log().mid(lines), QStringList{QLatin1String(c.line)});
        EXPECT_EQ(form().controls().rztrAngle->value(), 33);
        if (c.identityReset) {
            EXPECT_EQ(form().session().family(), Family::None);
            EXPECT_EQ(form().session().servoName(), QString());
            for (QLabel* label : {form().controls().cxlblServoName, form().controls().cxlbl5})
                EXPECT_EQ(label->text(), QStringLiteral("Servo: "));
            EXPECT_EQ(form().controls().cxlbl7->text(), QStringLiteral("Version: "));
        } else {
            // Identity succeeded before the block chunk failed, so the fixture's family and its
            // version label survive.
            EXPECT_EQ(form().session().family(), Family::Full850);
            EXPECT_EQ(form().controls().cxlblFirm->text(), QStringLiteral("Version: V010E05"));
        }
    }
}

TEST_F(Commands, WriteStoresExactlyTheEditedFields)
{
    // Snapshot so the bytes the page does not edit can be shown to be written back unchanged.
    const ParamBlockBytes before = adapter->servo->memory;
    form().controls().rztrAngle->setValue(77);
    form().controls().ckInv->setChecked(true);
    form().img5Click();
    EXPECT_EQ(lastLine(), QStringLiteral("Success write parameter!"));
    ParamBlockBytes expected = before;
    // Travel is stored twice, at bytes 4 and 5.
    expected[4] = expected[5] = 77;
    expected[37] ^= 0x03; // inversion on, and its toggle flipped
    EXPECT_EQ(adapter->servo->memory, expected);
    EXPECT_EQ(form().session().block(), expected);

    const auto writes = adapter->receivedWith(proto::kCmdWriteBlock);
    ASSERT_EQ(writes.size(), 2U);
    // Only bytes 2 to 4 of the second chunk's frame are pinned.
    EXPECT_EQ((std::vector<int>{writes[1][2], writes[1][3], writes[1][4]}), (std::vector<int>{0, 59, 36}));
}

// With the overload box unticked, WRITE leaves bytes 53 and 58 at the servo's values and clears
// bit 0x80 of byte 37.
TEST_F(Commands, WriteWithOverloadOffKeepsTheServosLevels)
{
    adapter->servo->memory[53] = 1;
    adapter->servo->memory[58] = 2;
    form().controls().ckOLpro->setChecked(false);
    form().img5Click();
    EXPECT_EQ(adapter->servo->memory[53], 1);
    EXPECT_EQ(adapter->servo->memory[58], 2);
    EXPECT_EQ(adapter->servo->memory[37] & 0x80, 0);
}

TEST_F(Commands, WriteFailures)
{
    // 200 goes on the page first so that a partial write shows up later at byte 4.
    form().controls().rztrAngle->setValue(200);

    // WRITE reads the block before writing: a failed read stops it before any write frame and
    // leaves the session's block empty.
    adapter->addFault({SimFault::Kind::NoReply, proto::kCmdReadBlock, 0, 0});
    form().img5Click();
    EXPECT_EQ(lastLine(), QStringLiteral("Error 04:Can't read parameter!"));
    EXPECT_TRUE(adapter->receivedWith(proto::kCmdWriteBlock).empty());
    EXPECT_EQ(form().session().block(), ParamBlockBytes{});

    // The second chunk fails: the servo keeps the new first chunk and its old rest.
    adapter->addFault({SimFault::Kind::Status0, proto::kCmdWriteBlock, 1, 0});
    // A byte in the second chunk that the failed second write must leave on the servo.
    adapter->servo->memory[60] = 0x11;
    form().img5Click();
    EXPECT_EQ(lastLine(), QStringLiteral("Error 06:Can't write parameter!"));
    EXPECT_EQ(adapter->servo->memory[4], 200);
    // The session's block takes the new first chunk too, matching what the servo now holds.
    EXPECT_EQ(form().session().block()[4], 200);
    EXPECT_EQ(adapter->servo->memory[60], 0x11);

    // An error byte alone does not fail a write.
    adapter->addFault({SimFault::Kind::ErrorByte, proto::kCmdWriteBlock, 0, 5});
    form().img5Click();
    EXPECT_EQ(lastLine(), QStringLiteral("Success write parameter!"));
}

TEST_F(Commands, WriteNeedsAReadyAdapterAFamilyAndNoBusyPoll)
{
    // A window with nothing plugged in logs only its start line and then the refusal.
    SimWindow fresh;
    fresh.start();
    fresh.form().img5Click();
    EXPECT_EQ(fresh.log(), (QStringList{"V0.147", "Error 05:Please check connect or module"}));

    // A poll whose exchange failed leaves the poll busy.
    adapter->addFault({SimFault::Kind::NoReply, proto::kCmdIdentity, 0, 0});
    form().tmr1Timer();
    // ASSERT so that the guard tested below is the busy poll and not another cause.
    ASSERT_TRUE(form().session().pollBusy());
    adapter->received.clear();
    form().img5Click();
    EXPECT_EQ(lastLine(), QStringLiteral("Error 05:Please check connect or module"));
    EXPECT_TRUE(adapter->received.empty());

    // A READ that finds no known family forgets the family.
    form().tmr1Timer();
    adapter->addFault({SimFault::Kind::ReplyByte, proto::kCmdIdentity, 0, 7});
    form().imgReadClick();
    ASSERT_EQ(form().session().family(), Family::None);
    adapter->received.clear();
    form().img5Click();
    EXPECT_EQ(lastLine(), QStringLiteral("Error 05:Please check connect or module"));
    EXPECT_TRUE(adapter->received.empty());
}

TEST_F(Commands, Default)
{
    // Zeroed memory differs from the factory block, so the equality below proves the restore
    // happened.
    adapter->servo->memory.fill(0);
    form().vgcrnrbtnCornerButton9Click();
    EXPECT_EQ(lastLine(), QStringLiteral("Success to default!"));
    EXPECT_EQ(adapter->servo->memory, adapter->servo->factory);
    const auto frames = adapter->receivedWith(proto::kCmdRestoreDefaults);
    ASSERT_EQ(frames.size(), 1U);
    // Byte 1 is the command code that receivedWith already filtered on; the other pinned bytes are
    // fixed values.
    EXPECT_EQ((std::vector<int>{frames[0][0], frames[0][2], frames[0][3], frames[0][4]}),
              (std::vector<int>{4, 0, 0, 1}));

    // A wrong reply byte and a missing reply both count as failure.
    adapter->addFault({SimFault::Kind::ReplyByte, proto::kCmdRestoreDefaults, 0, 0x55});
    form().vgcrnrbtnCornerButton9Click();
    EXPECT_EQ(lastLine(), QStringLiteral("Error! Can't set default!"));
    adapter->addFault({SimFault::Kind::NoReply, proto::kCmdRestoreDefaults, 0, 0});
    form().vgcrnrbtnCornerButton9Click();
    EXPECT_EQ(lastLine(), QStringLiteral("Error! Can't set default!"));

    // Without a ready adapter nothing is sent and nothing said.
    adapter->addFault({SimFault::Kind::NoReply, proto::kCmdIdentity, 0, 0});
    form().tmr1Timer();
    ASSERT_TRUE(form().session().pollBusy());
    // Unlike WRITE's Error 05, DEFAULT without a ready adapter adds no line, so the log size must
    // not change.
    const int lines = static_cast<int>(sim.log().size());
    adapter->received.clear();
    form().vgcrnrbtnCornerButton9Click();
    EXPECT_EQ(sim.log().size(), lines);
    EXPECT_TRUE(adapter->received.empty());
}

} // namespace
