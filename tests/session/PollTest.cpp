/*
 * Tests the poll of a connected adapter. Each poll sends an identity request, and a servo
 * appearing or disappearing is an edge reported once, with its identity, block and page shown on
 * plug-in. The fixture connects an adapter with no servo. Tests change adapter->servo between
 * calls to session.poll() and check the log, panels, pages and reports sent. Also covered are
 * which type codes count as no servo, the production-date cutoff for default restore, and the busy
 * flag a failed exchange sets, which holds commands off until a poll succeeds.
 */
#include "common/StatusLines.h"
#include "link/Protocol.h"
#include "tests/session/SimSession.h"

namespace {

// A connected adapter with no servo yet; the test runs every poll.
class Poll : public SimSession {
protected:
    // Runs as the fixture is built, so each test starts with a ready adapter and an empty log.
    SimAdapter* adapter = connectServo(std::nullopt);
};

TEST_F(Poll, OnePlugInAndOneRemovalPerServo)
{
    session.poll();
    EXPECT_TRUE(log.isEmpty());
    adapter->servo = SimServo::family850();
    // Three polls with the servo and then two without give exactly one plug-in line and one
    // removal line.
    for (int i = 0; i < 3; ++i)
        session.poll();
    adapter->servo.reset();
    for (int i = 0; i < 2; ++i)
        session.poll();
    EXPECT_EQ(log, (QStringList{"Servo plug-in!", "Servo remove!"}));
    // Identity and block were read once, on the plug-in edge.
    EXPECT_EQ(adapter->receivedWith(proto::kCmdReadBlock).size(), 2U);
    EXPECT_EQ(pagesShown.size(), 1U);
    // The poll uses the identity frame 4, 138, 0, 0, 4 with zeros after it.
    Report request{};
    request[0] = 4;
    request[1] = proto::kCmdIdentity;
    request[4] = 4;
    // Every identity request matches the same frame, whether or not a servo was behind the
    // adapter.
    for (const Report& r : adapter->receivedWith(proto::kCmdIdentity))
        EXPECT_EQ(r, request);
}

TEST_F(Poll, PlugInShowsIdentityAndParameters)
{
    adapter->servo = SimServo::family850();
    // Each version byte is shown as two hex digits after a V, so {0x02, 0x0E, 0x07} reads
    // "V020E07".
    adapter->servo->version = {0x02, 0x0E, 0x07};
    session.poll();
    EXPECT_EQ(panel(IdentityPanel::Full), (Panel{"V020E07", "SP 850", "2021/5/17"}));
    EXPECT_EQ(panel(IdentityPanel::Compact), Panel{});
    EXPECT_EQ(pagesChosen, std::vector<Family>{Family::Full850});
    ASSERT_EQ(pagesShown.size(), 1U);
    EXPECT_EQ(pagesShown[0].family(), Family::Full850);
    EXPECT_EQ(pagesShown[0].block, adapter->servo->memory);
    EXPECT_EQ(defaultAllowed, true);
    EXPECT_EQ(session.family(), Family::Full850);
    EXPECT_EQ(session.servoName(), QStringLiteral("SP 850"));
    EXPECT_EQ(session.servoBlock(), adapter->servo->memory);
    // The poll's block goes to the front end only.
    EXPECT_EQ(session.block(), ParamBlockBytes{});
}

TEST_F(Poll, CompactServo)
{
    adapter->servo = SimServo::family855();
    session.poll();
    EXPECT_EQ(pagesChosen, std::vector<Family>{Family::Compact855});
    EXPECT_EQ(panel(IdentityPanel::Compact), (Panel{"V020E01", "SP 855", "2022/3/9"}));
    EXPECT_EQ(panel(IdentityPanel::Full), Panel{});
    // The compact family never allows default restore, and only the compact panel is filled.
    EXPECT_EQ(defaultAllowed, false);
    ASSERT_EQ(pagesShown.size(), 1U);
    EXPECT_EQ(pagesShown[0].family(), Family::Compact855);
    EXPECT_EQ(pagesShown[0].block, adapter->servo->memory);
}

TEST_F(Poll, WhatCountsAsNoServo)
{
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t version2;
    };
    // Each case turns the servo into no servo: type 3 with version byte 13, type 2, and type 9.
    const Case cases[] = {{"type 3, version byte 13", 3, 13}, {"type 2", 2, 14}, {"type 9", 9, 14}};
    adapter->servo = SimServo::family855();
    session.poll();
    ASSERT_EQ(pagesChosen.back(), Family::Compact855);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        adapter->servo->typeCode = c.type;
        adapter->servo->version[1] = c.version2;
        session.poll();
        EXPECT_EQ(session.family(), Family::None);
        EXPECT_FALSE(session.servoPresent());
        EXPECT_EQ(pagesChosen.back(), Family::None);
    }
    // Only the first no-servo case is a removal edge, so one removal line covers all three cases.
    EXPECT_EQ(log, (QStringList{"Servo plug-in!", "Servo remove!"}));
}

TEST_F(Poll, DefaultFollowsTheProductionDate)
{
    struct Case {
        int year, month, day;
        bool enabled;
    };
    // The cases put the cutoff between 2020/4/30 (not allowed) and 2020/5/1 (allowed).
    const Case cases[] = {
        {2019, 12, 31, false}, {2020, 4, 30, false}, {2020, 5, 1, true}, {2021, 1, 1, true}, {2019, 6, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "/" << c.month << "/" << c.day);
        adapter->servo = SimServo::family850();
        adapter->servo->setProductionDate(c.year, c.month, c.day);
        session.poll();
        EXPECT_EQ(defaultAllowed, c.enabled);
        EXPECT_EQ(session.info().defaultRestoreAllowed, c.enabled);
        // Removing the servo and polling makes the next case's poll a plug-in edge again.
        adapter->servo.reset();
        session.poll();
    }
}

TEST_F(Poll, FailedExchangeHoldsCommandsOffUntilAPollSucceeds)
{
    adapter->servo = SimServo::family850();
    session.poll();
    // The next identity request gets no reply, so that poll fails and sets the busy flag while
    // keeping the servo.
    adapter->addFault({SimFault::Kind::NoReply, proto::kCmdIdentity, 0, 0});
    session.poll();
    EXPECT_TRUE(session.pollBusy());
    EXPECT_TRUE(session.servoPresent());
    const std::size_t sent = adapter->received.size();
    // While busy, read is refused as NotReady, logs the no-adapter line and sends nothing.
    EXPECT_EQ(session.read().status, CommandStatus::NotReady);
    EXPECT_EQ(log.back(), lines::kReadNoAdapter);
    EXPECT_EQ(adapter->received.size(), sent);

    // A successful poll clears the busy flag, and read works again.
    session.poll();
    EXPECT_FALSE(session.pollBusy());
    EXPECT_TRUE(session.read().ok());
    EXPECT_EQ(log.back(), lines::kReadDone);
    // The failed poll neither removed the servo nor plugged it in again.
    EXPECT_EQ(log.count(lines::kServoPlugIn), 1);
    EXPECT_EQ(log.count(lines::kServoRemove), 0);
}

TEST_F(Poll, FailedBlockReadKeepsTheEdgeAndTheShownBlock)
{
    adapter->servo = SimServo::family850();
    // The block read on the plug-in edge fails. The plug-in line is still logged, the panel gets
    // only the version, and no page or default state is reported.
    adapter->addFault({SimFault::Kind::Status0, proto::kCmdReadBlock, 1, 0});
    session.poll();
    EXPECT_EQ(log, QStringList{"Servo plug-in!"});
    EXPECT_EQ(panel(IdentityPanel::Full), (Panel{"V010E05", "", ""}));
    EXPECT_TRUE(pagesShown.empty());
    EXPECT_EQ(defaultAllowed, std::nullopt);
    EXPECT_EQ(session.servoBlock(), std::nullopt);
    session.poll();
    // The next poll reads the block again instead of treating the servo as already shown.
    EXPECT_EQ(adapter->receivedWith(proto::kCmdReadBlock).size(), 2U);
}

TEST_F(Poll, Type2IsNoServoForThePollButReadTakesItAs760)
{
    // Type 2 is no servo to the poll, which logs nothing. An explicit read still identifies it as
    // the 760 family.
    adapter->servo = SimServo::family760();
    session.poll();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(session.read().status, CommandStatus::Done);
    EXPECT_EQ(log, QStringList{lines::NoSettingsPage(QStringLiteral("SP 760 (version V010E00)"))});
    EXPECT_EQ(session.family(), Family::Legacy760);
    EXPECT_EQ(panel(IdentityPanel::Full).version, QStringLiteral("V010E00"));
    ASSERT_EQ(pagesShown.size(), 1U);
    // A 760 page is shown but cannot be edited.
    EXPECT_FALSE(pagesShown[0].editable());

    // WRITE sends the 760 block back whole, without asking the front end for its settings.
    const ParamBlockBytes before = adapter->servo->memory;
    adapter->received.clear();
    bool stored = false;
    // The callback that would let the front end fill its settings must not run for a 760.
    session.write([&stored](Family, ParamBlockBytes&) { stored = true; });
    EXPECT_EQ(log.back(), lines::kWriteDone);
    EXPECT_FALSE(stored);
    EXPECT_EQ(adapter->servo->memory, before);
    ASSERT_EQ(adapter->receivedWith(proto::kCmdWriteBlock).size(), 2U);
}

// Unplug while the busy flag is set; a later poll with no adapter only clears the flag.
TEST_F(Poll, NotReadyOnlyClearsTheBusyFlag)
{
    adapter->addFault({SimFault::Kind::NoReply, proto::kCmdIdentity, 0, 0});
    session.poll();
    ASSERT_TRUE(session.pollBusy());
    unplug(adapter);
    ASSERT_FALSE(session.adapterReady());
    session.poll();
    EXPECT_FALSE(session.pollBusy());
}

} // namespace
