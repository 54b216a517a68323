/*
 * Simulates the adapter one report at a time. writeReport records each output report and picks at
 * most one pending SimFault. It builds the reply with answer, alters it as the fault asks and
 * queues it in input_, and waitForReport hands it out. answer dispatches on the command byte (byte
 * 1): adapter commands are handled inline, servo commands go to answerServo and bootloader
 * commands to answerBootloader. Every reply starts as report number 1 with status 1. writeReport
 * holds mutex_ throughout, so the callbacks it calls run under that lock. A reply's delay is slept
 * out by the reader after the lock is released.
 */
#include "sim/SimAdapter.h"

#include "link/Protocol.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace {

constexpr std::uint8_t kErrNoServo = 0x02;
constexpr std::uint8_t kErrBadRange = 0x03;
constexpr std::uint8_t kErrBadCommand = 0x04;

} // namespace

SimAdapter::SimAdapter(std::uint16_t vendorId, std::uint16_t productId, QString productName, QString path)
    : vendorId_(vendorId)
    , productId_(productId)
    , productName_(std::move(productName))
    , path_(std::move(path))
{
}

bool SimAdapter::unplugged() const
{
    const std::lock_guard lock(mutex_);
    return unplugged_;
}

void SimAdapter::markUnplugged()
{
    const std::lock_guard lock(mutex_);
    unplugged_ = true;
}

void SimAdapter::replug()
{
    const std::lock_guard lock(mutex_);
    unplugged_ = false;
    input_.clear();
}

void SimAdapter::setServo(std::optional<SimServo> next)
{
    const std::lock_guard lock(mutex_);
    servo = std::move(next);
}

std::optional<SimServo> SimAdapter::servoNow() const
{
    const std::lock_guard lock(mutex_);
    return servo;
}

std::vector<Report> SimAdapter::receivedWith(std::uint8_t command) const
{
    std::vector<Report> out;
    std::copy_if(received.begin(), received.end(), std::back_inserter(out),
                 [command](const Report& r) { return r[1] == command; });
    return out;
}

bool SimAdapter::writeReport(const Report& report)
{
    const std::lock_guard lock(mutex_);
    if (unplugged_)
        return false;
    // As the real device layer does: a reply that nobody read is not taken for the next one.
    input_.clear();
    if (keepsReceived)
        received.push_back(report);
    if (onReport)
        onReport(report);

    std::optional<SimFault> fault;
    // Faults are scanned in the order they were added. A matching one with skip left spends one
    // skip, and the scan goes on to later faults. So with A (skip 1) and B (skip 0) both matching,
    // the first report only decrements A and fires B.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        // kNotIdentity is -2 and never equals a command byte, so only the third clause can make
        // such a fault count.
        const bool counts = it->command == -1 || it->command == report[1] ||
                            (it->command == SimFault::kNotIdentity && report[1] != proto::kCmdIdentity);
        if (!counts)
            continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        fault = *it;
        faults_.erase(it);
        break;
    }

    // Faults are counted and used up before this check, so a fault can be spent on an unrelated
    // device without effect.
    if (!IsAdapter(*this))
        return true; // an unrelated device takes the report and says nothing

    std::optional<Report> reply = answer(report);
    if (fault) {
        // Status0, ErrorByte and ReplyByte alter only a reply that exists; when answer gave none,
        // the fault is used up anyway.
        switch (fault->kind) {
        case SimFault::Kind::NoReply:
            reply.reset();
            break;
        case SimFault::Kind::Status0:
            if (reply)
                (*reply)[proto::kStatusByte] = 0;
            break;
        case SimFault::Kind::ErrorByte:
            if (reply)
                (*reply)[proto::kErrorByte] = fault->value;
            break;
        case SimFault::Kind::ReplyByte:
            if (reply)
                (*reply)[proto::kPayload] = fault->value;
            break;
        case SimFault::Kind::Unplug:
            reply.reset();
            // Set directly because mutex_ is already held here; markUnplugged would lock it again.
            unplugged_ = true;
            if (onUnplugFault)
                onUnplugFault(this);
            break;
        }
    }
    if (reply)
        input_.push_back(*reply);
    // Fires for these commands whenever a servo is present, whatever the reply said, including a
    // write refused for its range.
    const bool changes = report[1] == proto::kCmdWriteBlock || report[1] == proto::kCmdRestoreDefaults ||
                         report[1] == proto::kCmdBootProgram;
    if (changes && servo && onServoChanged)
        onServoChanged(*servo);
    const bool boot = report[1] >= proto::kCmdBootGreeting && report[1] <= proto::kCmdBootLeave;
    // The delay belongs to this report's reply; commands numbered from the boot greeting to the
    // boot leave use the bootloader's delay.
    replyDelayMs_ = boot ? bootReplyDelayMs : servoReplyDelayMs;
    return true;
}

bool SimAdapter::readReport(Report& report)
{
    // The timeout makes no difference here, so a plain read is the same as a wait.
    return waitForReport(report, 0) == ReadStatus::Report;
}

ReadStatus SimAdapter::waitForReport(Report& report, int /*timeoutMs*/)
{
    int delayMs = 0;
    {
        const std::lock_guard lock(mutex_);
        if (unplugged_)
            return ReadStatus::Error;
        if (input_.empty())
            return ReadStatus::Timeout; // the bounded wait expires at once: the simulator has no latency
        report = input_.front();
        input_.pop_front();
        // Exchanging with 0 makes the delay apply to one read only.
        delayMs = std::exchange(replyDelayMs_, 0);
    }
    // Outside the lock, so that servos can be plugged in and out meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    return ReadStatus::Report;
}

std::optional<Report> SimAdapter::answer(const Report& out)
{
    Report reply{};
    reply[0] = 1; // input report number
    reply[proto::kStatusByte] = 1;
    const std::uint8_t command = out[1];
    switch (command) {
    case proto::kCmdAdapterState: {
        const int length = out[4];
        // The payload is filled with 0x40, 0x41, ... up to length bytes (capped at kMaxChunk),
        // then its first byte becomes the mode: length 3 with mode 2 gives 02 41 42.
        for (int i = 0; i < length && i < proto::kMaxChunk; ++i)
            reply[static_cast<std::size_t>(proto::kPayload + i)] = static_cast<std::uint8_t>(0x40 + i);
        reply[proto::kPayload] = mode;
        return reply;
    }
    case proto::kCmdSetMode:
        // Mode frame or block frame alike: the mode stands in byte 2.
        if (acceptsModeChange)
            mode = out[2];
        return reply;
    case proto::kCmdIdentity:
    case proto::kCmdReadBlock:
    case proto::kCmdWriteBlock:
    case proto::kCmdRestoreDefaults:
        return answerServo(out, reply);
    case proto::kCmdBootGreeting:
    case proto::kCmdBootMask:
    case proto::kCmdBootProgram:
    case proto::kCmdBootLeave:
        return answerBootloader(out, reply);
    default:
        // An unknown command still gets status 1, with the error byte set.
        reply[proto::kErrorByte] = kErrBadCommand;
        return reply;
    }
}

std::optional<Report> SimAdapter::answerServo(const Report& out, Report reply)
{
    // Unlike the bootloader commands, servo commands without a servo get a reply carrying an
    // error.
    if (!servo) {
        reply[proto::kErrorByte] = kErrNoServo;
        return reply;
    }
    // The address is big-endian in bytes 2 and 3: bytes 0x01 and 0x20 give 288.
    const int address = (out[2] << 8) | out[3];
    const int length = out[4];
    auto* payload = &reply[proto::kPayload];
    switch (out[1]) {
    case proto::kCmdIdentity:
        payload[0] = servo->typeCode;
        std::copy(servo->version.begin(), servo->version.end(), payload + 1);
        return reply;
    case proto::kCmdReadBlock:
        // A block must be at most one chunk and lie wholly inside the memory: starting one byte
        // before its end with length 2 is refused.
        if (length > proto::kMaxChunk || address + length > SimServo::kBlockSize) {
            reply[proto::kErrorByte] = kErrBadRange;
            return reply;
        }
        std::copy_n(servo->memory.begin() + address, length, payload);
        return reply;
    case proto::kCmdWriteBlock:
        if (length > proto::kMaxChunk || address + length > SimServo::kBlockSize) {
            reply[proto::kErrorByte] = kErrBadRange;
            return reply;
        }
        // A servo that ignores writes still answers with success, so only reading the block back
        // shows the old data.
        if (!servo->ignoresBlockWrites)
            std::copy_n(&out[proto::kPayload], length, servo->memory.begin() + address);
        return reply;
    case proto::kCmdRestoreDefaults:
        // Defaults replace the whole memory with the factory image, and the payload signals
        // completion.
        servo->memory = servo->factory;
        payload[0] = proto::kDefaultsDone;
        return reply;
    default:
        return reply;
    }
}

std::optional<Report> SimAdapter::answerBootloader(const Report& out, Report reply)
{
    // Without a servo nothing answers, and the program's read times out.
    if (!servo)
        return std::nullopt; // no bootloader answers
    // Bootloader frames carry their byte count in byte 2 and their data from byte 3.
    const int count = out[2];
    const std::uint8_t* data = &out[3];
    auto* payload = &reply[proto::kPayload];
    switch (out[1]) {
    case proto::kCmdBootGreeting:
        // Only a four-byte greeting equal to the pattern is answered; it puts the servo back into
        // the bootloader.
        if (count != 4 || !std::equal(proto::kGreetingPattern.begin(), proto::kGreetingPattern.end(), data))
            return std::nullopt;
        servo->leftBootloader = false;
        std::copy(servo->bootVersion.begin(), servo->bootVersion.end(), payload);
        payload[4] = servo->modelId[0];
        payload[5] = servo->modelId[1];
        return reply;
    case proto::kCmdBootMask: {
        if (count != proto::kBootFrameLen)
            return std::nullopt;
        // The bootloader answers with bytes drawn from rng_ and keeps the XOR of the sent bytes
        // with its own as mask_. seedBootloader makes that draw repeatable.
        std::uniform_int_distribution<int> byte(0, 255);
        for (int i = 0; i < proto::kBootFrameLen; ++i) {
            payload[i] = static_cast<std::uint8_t>(byte(rng_));
            mask_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(data[i] ^ payload[i]);
        }
        return reply;
    }
    case proto::kCmdBootProgram: {
        if (count != proto::kBootFrameLen)
            return std::nullopt;
        std::array<std::uint8_t, proto::kBootFrameLen> frame{};
        for (int i = 0; i < proto::kBootFrameLen; ++i)
            frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(data[i] ^ mask_[static_cast<std::size_t>(i)]);
        if (frame[0] == 0x0A) {
            // A first byte of 0x0A records the next two bytes as an erase.
            servo->erases.push_back({frame[1], frame[2]});
            payload[0] = proto::kEraseOk;
        } else if (frame[0] == 0x3A) {
            // Intel HEX record: count, address, type, data. The frame carries at most 17 data bytes;
            // the checksum is computed from what arrived.
            const int n = frame[1];
            // Data past the frame's end is dropped: a count larger than the room after the five
            // header bytes writes only what fits, and the checksum covers only those bytes.
            const int carried = std::min(n, proto::kBootFrameLen - 5);
            const std::uint32_t at = static_cast<std::uint32_t>((frame[2] << 8) | frame[3]);
            unsigned sum = frame[1] + frame[2] + frame[3] + frame[4];
            for (int i = 0; i < carried; ++i) {
                const std::uint8_t b = frame[static_cast<std::size_t>(5 + i)];
                sum += b;
                // Addresses wrap at the flash size.
                const std::uint32_t addr = (at + static_cast<std::uint32_t>(i)) % SimServo::kFlashSize;
                servo->flash[addr] = b;
                servo->written[addr] = b;
            }
            // The reply is the two's-complement checksum: a sum of 0x1F3 has low byte 0xF3, giving
            // 0x0D. A low byte of 0 gives 0 through the final mask.
            payload[0] = static_cast<std::uint8_t>((0x100 - (sum & 0xFF)) & 0xFF);
        } else {
            payload[0] = 0xEE;
        }
        return reply;
    }
    case proto::kCmdBootLeave:
        // A leave frame of the wrong length or guard still gets a reply, but the servo stays in
        // its bootloader.
        if (count == proto::kBootFrameLen && std::equal(proto::kLeaveGuard.begin(), proto::kLeaveGuard.end(), data))
            servo->leftBootloader = true;
        return reply;
    default:
        return reply;
    }
}
