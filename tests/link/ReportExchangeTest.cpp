/*
 * Drives a ReportExchange over a SimAdapter holding a family-850 simulated servo, then reads back
 * the output reports the adapter received to check the bytes on the wire. Block frames carry 4 in
 * byte 0, the command in byte 1, a big-endian address in bytes 2 and 3, a length in byte 4 and
 * data from byte 5. Boot frames put the length in byte 2 and the data from byte 3. Faults queued
 * with addFault make chosen replies fail, and the pause callback only records each wait, so tests
 * can count pauses without sleeping.
 */
#include "link/Protocol.h"
#include "link/ReportExchange.h"
#include "sim/SimAdapter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// An exchange on a simulated adapter with a servo whose memory is larger than the parameter
// block, so that long transfers can be seen on the wire.
class ReportExchangeTest : public ::testing::Test {
protected:
    ReportExchangeTest()
        : adapter(kAdapterVendorId, kAdapterProductId, QStringLiteral("sim"))
        , exchange([this](int ms) { pauses.push_back(ms); })
    {
        // The servo and mode are set before attach. setReady(true) is needed because boot frames,
        // boot replies and leaving the bootloader are refused while the exchange is not ready.
        adapter.servo = SimServo::family850();
        adapter.mode = proto::kModeServo;
        exchange.attach(adapter);
        exchange.setReady(true);
    }

    // Members are built in declaration order, so adapter and pauses exist before exchange is
    // constructed and attached, and they outlive it.
    SimAdapter adapter;
    std::vector<int> pauses;
    ReportExchange exchange;
};

// One case: a write of length bytes and the frames it must produce.
struct Chunking {
    int length;
    std::vector<std::pair<int, int>> frames; // address, chunk
};

TEST_F(ReportExchangeTest, ChunksBlockTransfersIntoFramesOfAtMost59Bytes)
{
    // Each frame takes at most 59 bytes, and the next frame starts 59 addresses later. For
    // example, 95 bytes at 0x0100 go as 59 at 0x0100 and 36 at 0x013B (256 + 59 = 315). 118 bytes
    // fill two frames exactly, with no empty third frame.
    const std::vector<Chunking> cases{
        {58, {{0x0100, 58}}},
        {59, {{0x0100, 59}}},
        {60, {{0x0100, 59}, {0x013B, 1}}},
        {95, {{0x0100, 59}, {0x013B, 36}}},
        {118, {{0x0100, 59}, {0x013B, 59}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Addresses beyond the servo's memory come back with an error byte; a write ignores it.
        adapter.received.clear();
        pauses.clear();
        std::vector<std::uint8_t> data(static_cast<std::size_t>(c.length));
        std::iota(data.begin(), data.end(), 1);
        EXPECT_TRUE(exchange.writeBlock(proto::kCmdWriteBlock, 0x0100, data));
        ASSERT_EQ(adapter.received.size(), c.frames.size());
        int offset = 0;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const Report& r = adapter.received[i];
            EXPECT_EQ(r[0], 4);
            EXPECT_EQ(r[1], proto::kCmdWriteBlock);
            EXPECT_EQ((r[2] << 8) | r[3], c.frames[i].first);
            EXPECT_EQ(r[4], c.frames[i].second);
            for (int k = 0; k < c.frames[i].second; ++k)
                EXPECT_EQ(r[static_cast<std::size_t>(5 + k)], data[static_cast<std::size_t>(offset + k)]);
            offset += c.frames[i].second;
        }
        // One pause of kBlockPauseMs per frame, so the count of pauses equals the count of frames.
        EXPECT_EQ(pauses, std::vector<int>(c.frames.size(), proto::kBlockPauseMs));
    }
}

// The second frame asks for the remaining 36 bytes at address 59.
TEST_F(ReportExchangeTest, ReadsTheParameterBlockInTwoChunks)
{
    std::array<std::uint8_t, 95> block{};
    ASSERT_TRUE(exchange.readBlock(proto::kCmdReadBlock, 0, block));
    EXPECT_EQ(block, adapter.servo->memory);
    ASSERT_EQ(adapter.received.size(), 2U);
    const Report& second = adapter.received[1];
    EXPECT_EQ((std::vector<int>{second[0], second[1], second[2], second[3], second[4]}),
              (std::vector<int>{4, 205, 0, 59, 36}));
}

TEST_F(ReportExchangeTest, LengthZeroSendsNothingAndDoesNotPause)
{
    std::uint8_t byte = 0;
    EXPECT_TRUE(exchange.readBlock(proto::kCmdReadBlock, 0, std::span(&byte, 0)));
    EXPECT_TRUE(exchange.writeBlock(proto::kCmdWriteBlock, 0, std::span(&byte, 0)));
    EXPECT_TRUE(adapter.received.empty());
    EXPECT_TRUE(pauses.empty());
}

TEST_F(ReportExchangeTest, ErrorByteFailsReadsButNotWrites)
{
    std::array<std::uint8_t, 95> block{};
    block.fill(0xEE);
    // With this fault on the read command, the first frame's 59 bytes land and the rest of block
    // keeps its 0xEE filler, so readBlock stops at the failing reply.
    adapter.addFault({SimFault::Kind::ErrorByte, proto::kCmdReadBlock, 1, 2});
    EXPECT_FALSE(exchange.readBlock(proto::kCmdReadBlock, 0, block));
    // Only the first chunk arrived.
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 59, adapter.servo->memory.begin()));
    EXPECT_TRUE(std::all_of(block.begin() + 59, block.end(), [](std::uint8_t b) { return b == 0xEE; }));

    adapter.addFault({SimFault::Kind::ErrorByte, proto::kCmdWriteBlock, 0, 2});
    EXPECT_TRUE(exchange.writeBlock(proto::kCmdWriteBlock, 0, block));
}

TEST_F(ReportExchangeTest, Status0OrNoReplyFailsEveryReader)
{
    // A status of 0 or a missing reply fails a read at its first frame and a write at its second.
    // The write still sent both frames. Sending a greeting succeeds, and only reading its reply
    // fails.
    for (auto kind : {SimFault::Kind::Status0, SimFault::Kind::NoReply}) {
        std::array<std::uint8_t, 95> block{};
        adapter.addFault({kind, proto::kCmdReadBlock, 0, 0});
        EXPECT_FALSE(exchange.readBlock(proto::kCmdReadBlock, 0, block));
        adapter.addFault({kind, proto::kCmdWriteBlock, 1, 0});
        adapter.received.clear();
        EXPECT_FALSE(exchange.writeBlock(proto::kCmdWriteBlock, 0, block));
        EXPECT_EQ(adapter.received.size(), 2U);

        std::array<std::uint8_t, 6> greeting{};
        adapter.addFault({kind, proto::kCmdBootGreeting, 0, 0});
        ASSERT_TRUE(exchange.sendBootFrame(proto::kCmdBootGreeting, proto::kGreetingPattern));
        EXPECT_FALSE(exchange.readBootReply(greeting));
    }
}

TEST_F(ReportExchangeTest, BootFramesOnTheWire)
{
    // The boot layout has no address: byte 2 is the data length (22 here). The greeting is command
    // 128 with the four bytes of kGreetingPattern, its reply starts with 'V', and no boot frame
    // asks for a pause.
    std::array<std::uint8_t, 22> data{};
    std::iota(data.begin(), data.end(), 0x10);
    ASSERT_TRUE(exchange.sendBootFrame(proto::kCmdBootMask, data));
    const Report& r = adapter.received.back();
    EXPECT_EQ(r[0], 4);
    EXPECT_EQ(r[1], proto::kCmdBootMask);
    EXPECT_EQ(r[2], 22);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), r.begin() + 3));

    // The greeting: its four bytes, no more.
    ASSERT_TRUE(exchange.sendBootFrame(proto::kCmdBootGreeting, proto::kGreetingPattern));
    const Report& g = adapter.received.back();
    EXPECT_EQ((std::vector<int>{g[0], g[1], g[2], g[3], g[4], g[5], g[6]}),
              (std::vector<int>{4, 128, 4, 0x55, 0xAA, 0x5A, 0xA5}));
    std::array<std::uint8_t, 6> reply{};
    EXPECT_TRUE(exchange.readBootReply(reply));
    EXPECT_EQ(reply[0], 'V');
    EXPECT_TRUE(pauses.empty());
}

TEST_F(ReportExchangeTest, LeaveFrameCarriesTheGuard)
{
    // The leave frame is command 131 and carries the 22 guard bytes in the boot layout. The
    // simulated servo records that it left.
    EXPECT_TRUE(exchange.leaveBootloader());
    const Report& r = adapter.received.back();
    EXPECT_EQ((std::vector<int>{r[0], r[1], r[2]}), (std::vector<int>{4, 131, 22}));
    EXPECT_TRUE(std::equal(proto::kLeaveGuard.begin(), proto::kLeaveGuard.end(), r.begin() + 3));
    EXPECT_TRUE(adapter.servo->leftBootloader);
}

TEST_F(ReportExchangeTest, NothingBootRelatedMovesWithoutAReadyAdapter)
{
    std::array<std::uint8_t, 22> sent{};
    std::iota(sent.begin(), sent.end(), 0x10);
    ASSERT_TRUE(exchange.sendBootFrame(proto::kCmdBootMask, sent));

    // While not ready, all three boot calls return false, and the adapter still holds only the one
    // frame sent before.
    exchange.setReady(false);
    std::array<std::uint8_t, 22> data{};
    data.fill(0xEE);
    EXPECT_FALSE(exchange.sendBootFrame(proto::kCmdBootProgram, data));
    EXPECT_FALSE(exchange.readBootReply(data));
    EXPECT_FALSE(exchange.leaveBootloader());
    EXPECT_EQ(adapter.received.size(), 1U);
    // Nor was the output report touched: a frame of no data bytes carries those of the frame before.
    exchange.setReady(true);
    ASSERT_TRUE(exchange.sendBootFrame(proto::kCmdBootMask, std::span(sent.data(), 0)));
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), adapter.received.back().begin() + 3));
}

TEST_F(ReportExchangeTest, ModeFrameReadsOneReply)
{
    // The mode frame is command 144 with the mode in byte 2. It is sent once without a pause, and
    // its reply is consumed, so the state read that follows gets its own reply.
    exchange.setAdapterMode(0);
    ASSERT_EQ(adapter.received.size(), 1U);
    const Report& r = adapter.received.back();
    EXPECT_EQ((std::vector<int>{r[0], r[1], r[2]}), (std::vector<int>{4, 144, 0}));
    EXPECT_EQ(adapter.mode, 0);
    EXPECT_TRUE(pauses.empty());
    // The mode frame's reply was taken: the next exchange reads its own (the state reply's
    // payload counts up from 0x41 after the mode, the mode reply's is zero).
    std::array<std::uint8_t, 2> state{};
    ASSERT_TRUE(exchange.readBlock(proto::kCmdAdapterState, 0, state));
    EXPECT_EQ((std::vector<int>{state[0], state[1]}), (std::vector<int>{0, 0x41}));
}

} // namespace
