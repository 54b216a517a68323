/*
 * Drives the simulated adapter and controller through the same `ReportExchange` calls the program
 * uses. The tests cover identity, memory writes, defaults, the mode handshake, reply waits and the
 * bootloader's masked frames. The controller tests check that device arrival and removal are
 * announced only once the event loop runs, and that an injected unplug fault cuts an exchange
 * short. The last test pins the text syntax the fault options are parsed from, and the error
 * prefix for bad input.
 */
#include "link/Protocol.h"
#include "link/ReportExchange.h"
#include "sim/FaultOption.h"
#include "sim/SimAdapter.h"
#include "sim/SimController.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Qt requires `argc` and `argv` to outlive the application object, so they are namespace-scope
// statics.
int argc = 1;
char arg0[] = "sim_tests";
char* argv[] = {arg0, nullptr};

QCoreApplication& app()
{
    // Built on first use, only by the test that needs an event loop; later calls return the same
    // instance.
    static QCoreApplication instance(argc, argv);
    return instance;
}

TEST(SimAdapter, AnswersIdentityAndKeepsWrittenMemory)
{
    SimAdapter adapter(kAdapterVendorId, kAdapterProductId, {});
    adapter.servo = SimServo::family855();
    ReportExchange exchange([](int) {});
    exchange.attach(adapter);
    std::array<std::uint8_t, 4> id{};
    // A family855 servo identifies with 4 in the first byte and 14 in the third.
    ASSERT_TRUE(exchange.readBlock(proto::kCmdIdentity, 0, id));
    EXPECT_EQ(id[0], 4);
    EXPECT_EQ(id[2], 14);

    std::array<std::uint8_t, 95> block{};
    block.fill(0x42);
    // The 95-byte block lands whole in the servo's memory. Restoring defaults then replies
    // `kDefaultsDone` and resets memory to the factory copy.
    ASSERT_TRUE(exchange.writeBlock(proto::kCmdWriteBlock, 0, block));
    EXPECT_EQ(adapter.servo->memory, block);
    std::uint8_t done = 0;
    ASSERT_TRUE(exchange.readBlock(proto::kCmdRestoreDefaults, 0, std::span(&done, 1)));
    EXPECT_EQ(done, proto::kDefaultsDone);
    EXPECT_EQ(adapter.servo->memory, adapter.servo->factory);
}

// A wait for a reply tells a reply, none yet and an unplugged adapter apart, as hidapi does.
TEST(SimAdapter, WaitForReportTellsATimeoutFromAnError)
{
    SimAdapter adapter(kAdapterVendorId, kAdapterProductId, {});
    Report reply{};
    // With no request sent, nothing is queued, so the wait ends in `Timeout`, not `Error`.
    EXPECT_EQ(adapter.waitForReport(reply, proto::kQuickReplyMs), ReadStatus::Timeout);
    Report request{};
    request[0] = proto::kOutReportId;
    request[1] = proto::kCmdSetMode;
    ASSERT_TRUE(adapter.writeReport(request));
    EXPECT_EQ(adapter.waitForReport(reply, proto::kQuickReplyMs), ReadStatus::Report);
    EXPECT_EQ(reply[proto::kStatusByte], 1);
    // After unplugging, the same wait reports `Error`. This is how a caller tells a vanished
    // device from a slow one.
    adapter.markUnplugged();
    EXPECT_EQ(adapter.waitForReport(reply, proto::kQuickReplyMs), ReadStatus::Error);
}

TEST(SimAdapter, ModeHandshake)
{
    SimAdapter adapter(kAdapterVendorId, kAdapterProductId, {});
    ReportExchange exchange([](int) {});
    exchange.attach(adapter);
    std::array<std::uint8_t, 32> state{};
    ASSERT_TRUE(exchange.readBlock(proto::kCmdAdapterState, 0, state));
    EXPECT_EQ(state[0], 0);
    // The address 0x0E00 carries the mode 0x0E, which the state block then reports as 14.
    ASSERT_TRUE(exchange.writeBlock(proto::kCmdSetMode, 0x0E00, state));
    ASSERT_TRUE(exchange.readBlock(proto::kCmdAdapterState, 0, state));
    EXPECT_EQ(state[0], 14);
}

TEST(SimAdapter, BootloaderUnmasksFramesAndChecksRecords)
{
    SimAdapter adapter(kAdapterVendorId, kAdapterProductId, {});
    adapter.servo = SimServo::family850();
    ReportExchange exchange([](int) {});
    exchange.attach(adapter);
    exchange.setReady(true);

    // The values are i*11, up to 231 for i = 21, so all fit in a byte.
    std::array<std::uint8_t, 22> random{};
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<std::uint8_t>(i * 11);
    ASSERT_TRUE(exchange.sendBootFrame(proto::kCmdBootMask, random));
    std::array<std::uint8_t, 22> reply{};
    ASSERT_TRUE(exchange.readBootReply(reply));
    std::array<std::uint8_t, 22> mask{};
    // The mask reply is the mask XORed with the random bytes sent, so XORing the reply with them
    // again recovers the mask.
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = static_cast<std::uint8_t>(random[i] ^ reply[i]);

    // :0400100001020304E2 -> count 4, address 0x0010, type 0, data 01 02 03 04, checksum 0xE2
    std::array<std::uint8_t, 22> frame{0x3A, 0x04, 0x00, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04};
    // Every byte is masked, trailing zeros included, because the bootloader unmasks the whole
    // 22-byte frame before reading the record.
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] ^= mask[i];
    ASSERT_TRUE(exchange.sendBootFrame(proto::kCmdBootProgram, frame));
    std::uint8_t answer = 0;
    ASSERT_TRUE(exchange.readBootReply(std::span(&answer, 1)));
    // The bootloader answers with the record's checksum. 04+00+10+00+01+02+03+04 sums to 0x1E, and
    // its two's complement is 0xE2.
    EXPECT_EQ(answer, 0xE2);
    EXPECT_EQ(adapter.servo->flash[0x10], 1);
    EXPECT_EQ(adapter.servo->flash[0x13], 4);
}

TEST(SimController, AnnouncesDevicesThroughTheEventLoop)
{
    // The application must exist before the controller queues its announcements.
    app();
    SimController controller;
    std::vector<HidDevice*> arrived;
    std::vector<HidDevice*> gone;
    QObject::connect(&controller, &HidDeviceController::arrival, [&](HidDevice* d) { arrived.push_back(d); });
    QObject::connect(&controller, &HidDeviceController::deviceUnplug, [&](HidDevice* d) {
        gone.push_back(d);
        // The removed device is handed back to the controller inside the handler.
        controller.checkIn(d);
    });
    SimAdapter* adapter = controller.plugAdapter();
    SimAdapter* keyboard = controller.plugDevice(0x046D, 0xC31C, QStringLiteral("Keyboard"));
    // Plugging only queues the arrivals; the signals fire once events are processed.
    EXPECT_TRUE(arrived.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived, (std::vector<HidDevice*>{adapter, keyboard}));

    EXPECT_EQ(controller.checkOutById(kAdapterVendorId, kAdapterProductId), adapter);
    // A device is handed out once; while it is checked out, a second request for the same ids gets
    // nothing.
    EXPECT_EQ(controller.checkOutById(kAdapterVendorId, kAdapterProductId), nullptr);

    // Unplugged after its first report: the report is taken, no reply comes, removal follows.
    adapter->addFault({SimFault::Kind::Unplug, -1, 0, 0});
    Report r{};
    r[0] = 4;
    r[1] = proto::kCmdIdentity;
    EXPECT_TRUE(adapter->writeReport(r));
    // Command -1 with skip 0 matches the first report of any kind. That write succeeds, but the
    // read fails.
    EXPECT_FALSE(adapter->readReport(r));
    QCoreApplication::processEvents();
    EXPECT_EQ(gone, (std::vector<HidDevice*>{adapter}));
    // Only the keyboard remains after the adapter's removal.
    EXPECT_EQ(controller.devices().size(), 1U);
}

TEST(SimFaultOption, ReadsKindValueCountAndCommand)
{
    struct Good {
        const char* text;
        SimFault::Kind kind;
        int command;
        int skip;
        int value;
    };
    // The syntax is kind[=value][@n][:command]. "@n" skips n-1 matching reports, so "@5" gives
    // skip 4; a missing command means -1, any command.
    const Good good[] = {
        {"no-reply", SimFault::Kind::NoReply, -1, 0, 0},
        {"no-reply@5", SimFault::Kind::NoReply, -1, 4, 0},
        {"status0@2:138", SimFault::Kind::Status0, 138, 1, 0},
        {"error=2@1:205", SimFault::Kind::ErrorByte, 205, 0, 2},
        {"reply-byte=255", SimFault::Kind::ReplyByte, -1, 0, 255},
        {"unplug@30:130", SimFault::Kind::Unplug, 130, 29, 0},
    };
    for (const Good& g : good) {
        QString error;
        const std::optional<SimFault> fault = ParseSimFault(QString::fromLatin1(g.text), error);
        ASSERT_TRUE(fault) << g.text << ": " << error.toStdString();
        EXPECT_EQ(fault->kind, g.kind) << g.text;
        EXPECT_EQ(fault->command, g.command) << g.text;
        EXPECT_EQ(fault->skip, g.skip) << g.text;
        EXPECT_EQ(fault->value, g.value) << g.text;
        EXPECT_TRUE(error.isEmpty());
    }
    // Refused inputs include: an empty or unknown kind, wrong case, a missing or out-of-byte
    // value, a value on a kind that takes none, a count of 0 or below, command 256, an empty
    // command and trailing space. Each error starts with the input quoted.
    for (const char* bad : {"", "unplugged", "error", "error=256", "no-reply=1", "no-reply@0", "no-reply@-1",
                            "status0:256", "unplug@3:", "UNPLUG", "no-reply@5 "}) {
        QString error;
        EXPECT_FALSE(ParseSimFault(QString::fromLatin1(bad), error)) << bad;
        EXPECT_TRUE(error.startsWith(QStringLiteral("bad fault \"%1\": ").arg(QString::fromLatin1(bad)))) << error.toStdString();
    }
}

} // namespace
