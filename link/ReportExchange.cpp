#include "link/ReportExchange.h"

#include "link/Protocol.h"

#include <QThread>

#include <algorithm>
#include <cstring>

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

bool ReportExchange::goodReply(bool testError) const
{
    if (in_[proto::kStatusByte] == 0)
        return false;
    return !testError || in_[proto::kErrorByte] == 0;
}

// One loop serves reads and writes: a read copies each reply's payload out and tests its error
// byte; a write copies each chunk into the frame and tests only the status byte.
bool ReportExchange::blockTransfer(std::uint8_t command, std::uint16_t address, std::uint8_t* readBuffer,
                                   const std::uint8_t* writeData, std::uint16_t length)
{
    if (adapter_ == nullptr)
        return false;
    int remaining = length;
    int done = 0;
    while (remaining > 0) {
        const int chunk = std::min(remaining, proto::kMaxChunk);
        sleep_(proto::kBlockPauseMs);
        out_[0] = proto::kOutReportId;
        out_[1] = command;
        out_[2] = static_cast<std::uint8_t>(address >> 8);
        out_[3] = static_cast<std::uint8_t>(address & 0xFF);
        out_[4] = static_cast<std::uint8_t>(chunk);
        if (writeData != nullptr)
            std::memcpy(&out_[proto::kPayload], writeData + done, static_cast<std::size_t>(chunk));
        if (!adapter_->writeReport(out_))
            return false;
        if (!adapter_->readReportWithin(in_, proto::kQuickReplyMs))
            return false;
        if (!goodReply(readBuffer != nullptr))
            return false;
        if (readBuffer != nullptr)
            std::memcpy(readBuffer + done, &in_[proto::kPayload], static_cast<std::size_t>(chunk));
        done += chunk;
        address = static_cast<std::uint16_t>(address + chunk);
        remaining -= chunk;
    }
    return true;
}

bool ReportExchange::readBlock(std::uint8_t command, std::uint16_t address, std::uint8_t* buffer,
                                    std::uint16_t length)
{
    return blockTransfer(command, address, buffer, nullptr, length);
}

bool ReportExchange::writeBlock(std::uint8_t command, std::uint16_t address, const std::uint8_t* data,
                                     std::uint16_t length)
{
    return blockTransfer(command, address, nullptr, data, length);
}

bool ReportExchange::sendBootFrame(std::uint8_t command, const std::uint8_t* data, int count)
{
    if (!isReady())
        return false;
    if (count < 0 || count > proto::kMaxBootCount)
        return false;
    out_[0] = proto::kOutReportId;
    out_[1] = command;
    out_[2] = static_cast<std::uint8_t>(count);
    if (count > 0)
        std::memcpy(&out_[3], data, static_cast<std::size_t>(count));
    return adapter_->writeReport(out_);
}

int ReportExchange::readBootReply(std::uint8_t* buffer, int n)
{
    if (!isReady())
        return 0;
    if (n < 0 || n > proto::kMaxChunk)
        return 0;
    if (!adapter_->readReportWithin(in_, proto::kBootReplyMs))
        return 0;
    if (!goodReply(true))
        return 0;
    if (n > 0)
        std::memcpy(buffer, &in_[proto::kPayload], static_cast<std::size_t>(n));
    return n;
}

int ReportExchange::leaveBootloader()
{
    if (!isReady())
        return 0;
    std::array<std::uint8_t, proto::kBootFrameLen> frame{};
    std::copy(proto::kLeaveGuard.begin(), proto::kLeaveGuard.end(), frame.begin());
    sendBootFrame(proto::kCmdBootLeave, frame.data(), proto::kBootFrameLen);
    if (!isReady())
        return 0;
    std::uint8_t reply = 0;
    return readBootReply(&reply, 1);
}

void ReportExchange::setAdapterMode(std::uint8_t mode)
{
    if (adapter_ == nullptr)
        return;
    out_[0] = proto::kOutReportId;
    out_[1] = proto::kCmdSetMode;
    out_[2] = mode;
    adapter_->writeReport(out_);
    adapter_->readReportWithin(in_, proto::kQuickReplyMs);
}
