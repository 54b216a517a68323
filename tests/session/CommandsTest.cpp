/*
 * These tests drive a ServoSession over a simulated adapter and servo through READ, WRITE, DEFAULT
 * and the SAVE refusal. Each checks the returned status and line, the log, the pages shown, the
 * identity panels and the frames the adapter received. Every test starts from the Commands
 * fixture, which has already polled once and cleared its records, so the expectations count only
 * what the test's own calls produce. Faults queued with addFault make one exchange fail, picked by
 * command byte and chunk index, so each failure path can be reached on purpose.
 */
#include "common/StatusLines.h"
#include "link/Protocol.h"
#include "tests/session/SimSession.h"

namespace {

// A connected adapter with a family-850 servo that the poll has identified.
class Commands : public SimSession {
protected:
    // Polls first so the servo is identified before any test body runs. It then clears the log,
    // the shown pages and the received frames so that a test sees only its own traffic.
    Commands()
    {
        session.poll();
        log.clear();
        pagesShown.clear();
        adapter->received.clear();
    }

    // A front end's settings: travel 200 in byte 4, and every call noted.
    CommandResult writeTravel(std::uint8_t travel = 200)
    {
        // The callback records the family and the block it is handed before changing byte 4. Tests
        // can then check what the session read for it, and that it is never called when the read
        // fails.
        return session.write([this, travel](Family family, ParamBlockBytes& block) {
            storedFamilies.push_back(family);
            storedFrom.push_back(block);
            block[4] = travel;
        });
    }

    // Member initializers run before the constructor body, so the adapter and its servo exist by
    // the time the constructor polls.
    SimAdapter* adapter = connectServo(SimServo::family850());
    // One entry per callback call, in call order; an empty vector means the write stopped before
    // the callback.
    std::vector<Family> storedFamilies;
    std::vector<ParamBlockBytes> storedFrom;
};

TEST_F(Commands, ReadShowsTheServo)
{
    // A non-default byte 4 and a production date make the later equality checks prove that the
    // page and the panel came from this servo's memory.
    adapter->servo->memory[4] = 99;
    adapter->servo->setProductionDate(2020, 4, 30);
    const CommandResult result = session.read();
    EXPECT_EQ(result.status, CommandStatus::Done);
    EXPECT_EQ(result.line, lines::kReadDone);
    EXPECT_EQ(log, QStringList{"Success read parameter!"});
    ASSERT_EQ(pagesShown.size(), 1U);
    EXPECT_EQ(pagesShown[0].family(), Family::Full850);
    EXPECT_EQ(pagesShown[0].block, adapter->servo->memory);
    EXPECT_EQ(panel(IdentityPanel::Full), (Panel{"V010E05", "SP 850", "2020/4/30"}));
    EXPECT_EQ(defaultAllowed, false);
    // Identity, then the block in two chunks.
    ASSERT_EQ(adapter->received.size(), 3U);
    EXPECT_EQ(adapter->received[0][1], proto::kCmdIdentity);
    EXPECT_EQ(adapter->received[1][1], proto::kCmdReadBlock);
    // READ keeps its block to itself.
    EXPECT_EQ(session.block(), ParamBlockBytes{});
    // The read result lives in servoBlock, which equals the servo's memory byte for byte, while
    // block() stays empty.
    EXPECT_EQ(session.servoBlock(), adapter->servo->memory);
}

TEST_F(Commands, ReadOfACompactServoSetsOnlyTheFirstPanelsVersion)
{
    // The servo is swapped without a poll, so READ's own identity exchange is what finds family
    // 855.
    adapter->servo = SimServo::family855();
    session.read();
    EXPECT_EQ(log, QStringList{"Success read parameter!"});
    EXPECT_EQ(session.family(), Family::Compact855);
    EXPECT_EQ(session.servoName(), QStringLiteral("SP 855"));
    EXPECT_EQ(panel(IdentityPanel::Full).version, QStringLiteral("V020E01"));
    EXPECT_EQ(panel(IdentityPanel::Compact).version, QString());
    EXPECT_EQ(defaultAllowed, false);
    ASSERT_EQ(pagesShown.size(), 1U);
    EXPECT_EQ(pagesShown[0].family(), Family::Compact855);
    EXPECT_EQ(pagesShown[0].source.origin, PageOrigin::Servo);
}

// READ takes type 4 as family 855 whatever its version, type 2 as 760, and reads the block of a
// type of no family too; the page has none of their settings, and WRITE, SAVE and DEFAULT say
// why without sending anything.
TEST_F(Commands, ServosWithoutAPageShowNoSettings)
{
    // Only the version differs from a normal 855, so the model text carries version V020901.
    SimServo other855 = SimServo::family855();
    other855.version = {0x02, 0x09, 0x01};
    // Type code 7 belongs to no family.
    SimServo type7 = SimServo::family850();
    type7.typeCode = 7;
    const std::pair<SimServo, const char*> rows[] = {
        {other855, "SP 855 (version V020901)"},
        {SimServo::family760(), "SP 760 (version V010E00)"},
    };
    for (const auto& [servo, model] : rows) {
        SCOPED_TRACE(model);
        adapter->servo = servo;
        // Polling identifies the row's servo before READ; clearing the pages and log afterwards
        // leaves only what READ produced.
        session.poll();
        pagesShown.clear();
        log.clear();
        EXPECT_TRUE(session.read().ok());
        const QString line = lines::NoSettingsPage(QLatin1String(model));
        EXPECT_EQ(log, QStringList{line});
        ASSERT_EQ(pagesShown.size(), 1U);
        EXPECT_FALSE(pagesShown[0].editable());
        EXPECT_EQ(pagesShown[0].uneditableModel, QLatin1String(model));
        // Clearing the frames here lets the check below prove that none of the three refusals sent
        // anything.
        adapter->received.clear();
        EXPECT_EQ(session.writePage().line, line);
        EXPECT_EQ(session.restoreDefaults().line, line);
        // The expected reason is the no-settings line itself, so the refusal comes from the
        // missing page rather than from the unusable path.
        EXPECT_EQ(session.saveConfig(QStringLiteral("/nonexistent/x.svo")).reason.english(), line);
        EXPECT_TRUE(adapter->received.empty());
    }
    // No poll this time: READ meets type 7 in its identity step, returns NoServo, and still shows
    // an uneditable page.
    adapter->servo = type7;
    log.clear();
    EXPECT_EQ(session.read().status, CommandStatus::NoServo);
    ASSERT_FALSE(pagesShown.empty());
    EXPECT_FALSE(pagesShown.back().editable());
    adapter->received.clear();
    // The refusal names the type code and version of the servo that READ met.
    EXPECT_EQ(session.writePage().line, lines::NoSettingsPage(QStringLiteral("A servo of type 7 (version V010E05)")));
    EXPECT_TRUE(adapter->received.empty());
}

TEST_F(Commands, ReadFailures)
{
    // Each case queues one fault, then expects exactly one log line, the given status and the
    // given number of pages shown.
    struct Case {
        const char* what;
        SimFault fault;
        const char* line;
        CommandStatus status;
        std::size_t pages; // a servo that answered with a type of no family gets the page's note
    };
    const Case cases[] = {
        {"identity unanswered", {SimFault::Kind::NoReply, proto::kCmdIdentity, 0, 0},
         "Error 02:Please check connect of module!", CommandStatus::NoServo, 0},
        {"identity with an error", {SimFault::Kind::ErrorByte, proto::kCmdIdentity, 0, 2},
         "Error 02:Please check connect of module!", CommandStatus::NoServo, 0},
        {"no known family", {SimFault::Kind::ReplyByte, proto::kCmdIdentity, 0, 7},
         "Error 02:Please check connect of module!", CommandStatus::NoServo, 1},
        {"block's second chunk", {SimFault::Kind::Status0, proto::kCmdReadBlock, 1, 0},
         "Error 03:Can't read parameter!", CommandStatus::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.poll(); // identifies the servo again after a case that forgot it, and shows it
        log.clear();
        pagesShown.clear();
        // Zeroed per case, so a count of 1 means that this READ reset the identity exactly once.
        identityResets = 0;
        adapter->addFault(c.fault);
        EXPECT_EQ(session.read().status, c.status);
        EXPECT_EQ(log, QStringList{QLatin1String(c.line)});
        EXPECT_EQ(pagesShown.size(), c.pages);
        // NoServo cases forget the family and name and empty both panels. A failed block read
        // keeps the identification, because identity succeeded.
        if (c.status == CommandStatus::NoServo) {
            EXPECT_EQ(session.family(), Family::None);
            EXPECT_EQ(session.servoName(), QString());
            EXPECT_EQ(identityResets, 1);
            EXPECT_EQ(panel(IdentityPanel::Full), Panel{});
            EXPECT_EQ(panel(IdentityPanel::Compact), Panel{});
        } else {
            EXPECT_EQ(session.family(), Family::Full850);
            EXPECT_EQ(identityResets, 0);
            EXPECT_EQ(panel(IdentityPanel::Full).version, QStringLiteral("V010E05"));
        }
    }
}

TEST_F(Commands, WriteStoresTheSettingsInTheBlockReadAfresh)
{
    // Copy taken before the write: the callback must be handed exactly this freshly read block,
    // and afterwards only byte 4 differs from it.
    ParamBlockBytes expected = adapter->servo->memory;
    EXPECT_TRUE(writeTravel(77).ok());
    EXPECT_EQ(log, QStringList{"Success write parameter!"});
    EXPECT_EQ(storedFamilies, std::vector<Family>{Family::Full850});
    EXPECT_EQ(storedFrom, std::vector<ParamBlockBytes>{expected});
    expected[4] = 77;
    EXPECT_EQ(adapter->servo->memory, expected);
    EXPECT_EQ(session.block(), expected);
    EXPECT_TRUE(pagesShown.empty());

    // The block goes out in two write frames; the test pins the bytes at 2 to 4 of the second one.
    const auto writes = adapter->receivedWith(proto::kCmdWriteBlock);
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_EQ((std::vector<int>{writes[1][2], writes[1][3], writes[1][4]}), (std::vector<int>{0, 59, 36}));
}

TEST_F(Commands, WriteFailures)
{
    // With no reply to the read, WRITE fails before sending any write frame or calling the
    // callback, and the session's block stays empty.
    adapter->addFault({SimFault::Kind::NoReply, proto::kCmdReadBlock, 0, 0});
    EXPECT_EQ(writeTravel().status, CommandStatus::Failed);
    EXPECT_EQ(log.back(), lines::kWriteReadFailed);
    EXPECT_TRUE(adapter->receivedWith(proto::kCmdWriteBlock).empty());
    EXPECT_TRUE(storedFamilies.empty());
    EXPECT_EQ(session.block(), ParamBlockBytes{});

    // The second chunk fails: the servo keeps the new first chunk and its old rest.
    adapter->addFault({SimFault::Kind::Status0, proto::kCmdWriteBlock, 1, 0});
    // Byte 4 lands in the first chunk, so after the second chunk fails both the servo and the
    // session's block hold 200 there, while byte 60 keeps 0x11.
    adapter->servo->memory[60] = 0x11;
    EXPECT_EQ(writeTravel().status, CommandStatus::Failed);
    EXPECT_EQ(log.back(), lines::kWriteFailed);
    EXPECT_EQ(adapter->servo->memory[4], 200);
    EXPECT_EQ(session.block()[4], 200);
    EXPECT_EQ(adapter->servo->memory[60], 0x11);

    // An error byte alone does not fail a write.
    adapter->addFault({SimFault::Kind::ErrorByte, proto::kCmdWriteBlock, 0, 5});
    EXPECT_TRUE(writeTravel().ok());
    EXPECT_EQ(log.back(), lines::kWriteDone);
}

TEST_F(Commands, WriteNeedsAReadyAdapterAFamilyAndNoBusyPoll)
{
    {
        // A session over a controller with no adapter refuses at once with NotReady and reports
        // the refusal through lineAdded.
        SimController none;
        ServoSession fresh(none);
        QStringList said;
        QObject::connect(&fresh, &ServoSession::lineAdded, [&said](const QString& line) { said << line; });
        EXPECT_EQ(fresh.write([](Family, ParamBlockBytes&) {}).status, CommandStatus::NotReady);
        EXPECT_EQ(said, QStringList{"Error 05:Please check connect or module"});
    }

    // A poll whose exchange failed leaves the poll busy.
    adapter->addFault({SimFault::Kind::NoReply, proto::kCmdIdentity, 0, 0});
    session.poll();
    ASSERT_TRUE(session.pollBusy());
    // Clearing the frames lets the empty check prove that the refused write sent nothing.
    adapter->received.clear();
    EXPECT_EQ(writeTravel().status, CommandStatus::NotReady);
    EXPECT_EQ(log.back(), lines::kWriteNoAdapter);
    EXPECT_TRUE(adapter->received.empty());

    // A READ that finds no known family forgets the family.
    session.poll();
    adapter->addFault({SimFault::Kind::ReplyByte, proto::kCmdIdentity, 0, 7});
    session.read();
    ASSERT_EQ(session.family(), Family::None);
    adapter->received.clear();
    EXPECT_EQ(writeTravel().status, CommandStatus::NotReady);
    EXPECT_EQ(log.back(), lines::kWriteNoAdapter);
    EXPECT_TRUE(adapter->received.empty());
    EXPECT_TRUE(storedFamilies.empty());
}

TEST_F(Commands, Default)
{
    // Zeroed memory makes the match with the factory block prove that DEFAULT restored it.
    adapter->servo->memory.fill(0);
    EXPECT_TRUE(session.restoreDefaults().ok());
    EXPECT_EQ(log.back(), lines::kDefaultDone);
    EXPECT_EQ(adapter->servo->memory, adapter->servo->factory);
    const auto frames = adapter->receivedWith(proto::kCmdRestoreDefaults);
    ASSERT_EQ(frames.size(), 1U);
    // The test pins the restore frame's bytes at 0, 2, 3 and 4.
    EXPECT_EQ((std::vector<int>{frames[0][0], frames[0][2], frames[0][3], frames[0][4]}),
              (std::vector<int>{4, 0, 0, 1}));
    // The new settings are read back and shown, so that a WRITE does not undo them.
    ASSERT_EQ(pagesShown.size(), 1U);
    EXPECT_EQ(pagesShown[0].block, adapter->servo->factory);
    EXPECT_EQ(session.servoBlock(), adapter->servo->factory);
    pagesShown.clear();

    // An unexpected reply byte fails DEFAULT, and so does no reply. Neither failure reads back or
    // shows a page.
    adapter->addFault({SimFault::Kind::ReplyByte, proto::kCmdRestoreDefaults, 0, 0x55});
    EXPECT_EQ(session.restoreDefaults().status, CommandStatus::Failed);
    EXPECT_EQ(log.back(), lines::kDefaultFailed);
    adapter->addFault({SimFault::Kind::NoReply, proto::kCmdRestoreDefaults, 0, 0});
    EXPECT_EQ(session.restoreDefaults().status, CommandStatus::Failed);
    EXPECT_TRUE(pagesShown.empty());
}

} // namespace
