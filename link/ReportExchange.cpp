/*
 * Talks to the held adapter through a single output report and a single input report, reused for
 * every frame. Block transfers split a length into chunks of up to 59 bytes; each chunk is paused
 * for, written and answered within the quick-reply wait. Boot frames and the leave request go
 * through only once setReady(true) has followed attach, whereas block frames and the mode frame
 * need just an attached adapter. attach and detach both clear readiness.
 */
#include "link/ReportExchange.h"

#include "link/Protocol.h"

#include <QThread>

#include <algorithm>
#include <cstring>

// The default sleep blocks the calling thread for each protocol pause.
ReportExchange::ReportExchange()
    : ReportExchange([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); })
{
}

ReportExchange::ReportExchange(SleepFn sleep)
    : sleep_(std::move(sleep))
{
}

void ReportExchange::attach(HidDevice& adapter)
{
    adapter_ = &adapter;
    ready_ = false;
}

void ReportExchange::detach()
{
    adapter_ = nullptr;
    ready_ = false;
}

bool ReportExchange::awaitReply(int timeoutMs)
{
    return adapter_->waitForReport(in_, timeoutMs) == ReadStatus::Report;
}

bool ReportExchange::goodReply(bool testError) const
{
    if (in_[proto::kStatusByte] == 0)
        return false;
    return !testError || in_[proto::kErrorByte] == 0;
}

// One loop serves reads and writes: a read copies each reply's payload out and tests its error
// byte; a write copies each chunk into the frame and tests only the status byte.
bool ReportExchange::blockTransfer(std::uint8_t command, std::uint16_t address, std::uint8_t* readBuffer,
                                   const std::uint8_t* writeData, std::size_t length)
{
    if (adapter_ == nullptr)
        return false;
    int remaining = static_cast<int>(length);
    int done = 0;
    while (remaining > 0) {
        // For example, 130 bytes go as chunks of 59, 59 and 12, at addresses A, A+59 and A+118.
        const int chunk = std::min(remaining, proto::kMaxChunk);
        sleep_(proto::kBlockPauseMs);
        out_[0] = proto::kOutReportId;
        out_[1] = command;
        // The address goes high byte first.
        out_[2] = static_cast<std::uint8_t>(address >> 8);
        out_[3] = static_cast<std::uint8_t>(address & 0xFF);
        out_[4] = static_cast<std::uint8_t>(chunk);
        if (writeData != nullptr)
            std::memcpy(&out_[proto::kPayload], writeData + done, static_cast<std::size_t>(chunk));
        if (!adapter_->writeReport(out_))
            return false;
        if (!awaitReply(proto::kQuickReplyMs))
            return false;
        // Reads also require a zero error byte. Writes need only a nonzero status.
        if (!goodReply(readBuffer != nullptr))
            return false;
        if (readBuffer != nullptr)
            std::memcpy(readBuffer + done, &in_[proto::kPayload], static_cast<std::size_t>(chunk));
        done += chunk;
        // The cast wraps the address at 16 bits, e.g. 0xFFF0 plus 59 gives 0x002B.
        address = static_cast<std::uint16_t>(address + chunk);
        remaining -= chunk;
    }
    return true;
}

bool ReportExchange::readBlock(std::uint8_t command, std::uint16_t address, std::span<std::uint8_t> buffer)
{
    return blockTransfer(command, address, buffer.data(), nullptr, buffer.size());
}

bool ReportExchange::writeBlock(std::uint8_t command, std::uint16_t address, std::span<const std::uint8_t> data)
{
    return blockTransfer(command, address, nullptr, data.data(), data.size());
}

bool ReportExchange::sendBootFrame(std::uint8_t command, std::span<const std::uint8_t> data)
{
    // The count goes in byte 2 and the data from byte 3, so at most 61 bytes fit.
    if (!isReady() || data.size() > static_cast<std::size_t>(proto::kMaxBootCount))
        return false;
    out_[0] = proto::kOutReportId;
    out_[1] = command;
    out_[2] = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), out_.begin() + 3);
    return adapter_->writeReport(out_);
}

bool ReportExchange::readBootReply(std::span<std::uint8_t> buffer)
{
    // The reply payload starts at byte 5, which leaves room for 59 bytes.
    if (!isReady() || buffer.size() > static_cast<std::size_t>(proto::kMaxChunk))
        return false;
    if (!awaitReply(proto::kBootReplyMs) || !goodReply(true))
        return false;
    const auto payload = in_.begin() + proto::kPayload;
    std::copy(payload, payload + static_cast<std::ptrdiff_t>(buffer.size()), buffer.begin());
    return true;
}

std::optional<std::uint8_t> ReportExchange::leaveBootloader()
{
    if (!isReady())
        return std::nullopt;
    // The guard fills the first three bytes, and the remaining 19 are zero.
    std::array<std::uint8_t, proto::kBootFrameLen> frame{};
    std::copy(proto::kLeaveGuard.begin(), proto::kLeaveGuard.end(), frame.begin());
    sendBootFrame(proto::kCmdBootLeave, frame);
    std::array<std::uint8_t, 1> reply{};
    // Whether the leave worked is judged by this reply alone. The first payload byte is returned
    // as the bootloader's answer.
    if (!readBootReply(reply))
        return std::nullopt;
    return reply[0];
}

void ReportExchange::setAdapterMode(std::uint8_t mode)
{
    if (adapter_ == nullptr)
        return;
    out_[0] = proto::kOutReportId;
    out_[1] = proto::kCmdSetMode;
    out_[2] = mode;
    adapter_->writeReport(out_);
    // The reply is waited for, but neither its arrival nor its content is tested.
    awaitReply(proto::kQuickReplyMs);
}
