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

bool ReportExchange::goodReply(bool testError) const
{
    if (InReport[proto::kStatusByte] == 0)
        return false;
    return !testError || InReport[proto::kErrorByte] == 0;
}

// One loop serves reads and writes: a read copies each reply's payload out and tests its error
// byte; a write copies each chunk into the frame and tests only the status byte.
bool ReportExchange::blockTransfer(std::uint8_t command, std::uint16_t address, std::uint8_t* readBuffer,
                                   const std::uint8_t* writeData, std::uint16_t length)
{
    if (Adapter == nullptr)
        return false;
    int remaining = length;
    int done = 0;
    while (remaining > 0) {
        const int chunk = std::min(remaining, proto::kMaxChunk);
        sleep_(proto::kBlockPauseMs);
        OutReport[0] = proto::kOutReportId;
        OutReport[1] = command;
        OutReport[2] = static_cast<std::uint8_t>(address >> 8);
        OutReport[3] = static_cast<std::uint8_t>(address & 0xFF);
        OutReport[4] = static_cast<std::uint8_t>(chunk);
        if (writeData != nullptr)
            std::memcpy(&OutReport[proto::kPayload], writeData + done, static_cast<std::size_t>(chunk));
        if (!Adapter->writeReport(OutReport))
            return false;
        if (!Adapter->readReportWithin(InReport, proto::kQuickReplyMs))
            return false;
        if (!goodReply(readBuffer != nullptr))
            return false;
        if (readBuffer != nullptr)
            std::memcpy(readBuffer + done, &InReport[proto::kPayload], static_cast<std::size_t>(chunk));
        done += chunk;
        address = static_cast<std::uint16_t>(address + chunk);
        remaining -= chunk;
    }
    return true;
}

bool ReportExchange::ReadServoBlock(std::uint8_t command, std::uint16_t address, std::uint8_t* buffer,
                                    std::uint16_t length)
{
    return blockTransfer(command, address, buffer, nullptr, length);
}

bool ReportExchange::WriteServoBlock(std::uint8_t command, std::uint16_t address, const std::uint8_t* data,
                                     std::uint16_t length)
{
    return blockTransfer(command, address, nullptr, data, length);
}

bool ReportExchange::SendBootFrame(std::uint8_t command, const std::uint8_t* data, int count)
{
    if (!AdapterReady || Adapter == nullptr)
        return false;
    if (count < 0 || count > proto::kMaxBootCount)
        return false;
    OutReport[0] = proto::kOutReportId;
    OutReport[1] = command;
    if (count == 5) {
        // The greeting quirk: count 5 goes out as 4, and the first data byte is not sent.
        OutReport[2] = 4;
        std::memcpy(&OutReport[3], data + 1, 4);
    } else {
        OutReport[2] = static_cast<std::uint8_t>(count);
        if (count > 0)
            std::memcpy(&OutReport[3], data, static_cast<std::size_t>(count));
    }
    return Adapter->writeReport(OutReport);
}

int ReportExchange::ReadBootReply(std::uint8_t* buffer, int n)
{
    if (!AdapterReady || Adapter == nullptr)
        return 0;
    if (n < 0 || n > proto::kMaxChunk)
        return 0;
    if (!Adapter->readReportWithin(InReport, proto::kBootReplyMs))
        return 0;
    if (!goodReply(true))
        return 0;
    if (n > 0)
        std::memcpy(buffer, &InReport[proto::kPayload], static_cast<std::size_t>(n));
    return n;
}

int ReportExchange::LeaveBootloader()
{
    if (!AdapterReady)
        return 0;
    std::array<std::uint8_t, proto::kBootFrameLen> frame{};
    std::copy(proto::kLeaveGuard.begin(), proto::kLeaveGuard.end(), frame.begin());
    SendBootFrame(proto::kCmdBootLeave, frame.data(), proto::kBootFrameLen);
    if (!AdapterReady)
        return 0;
    std::uint8_t reply = 0;
    return ReadBootReply(&reply, 1);
}

void ReportExchange::SetAdapterMode(std::uint8_t mode)
{
    if (Adapter == nullptr)
        return;
    OutReport[0] = proto::kOutReportId;
    OutReport[1] = proto::kCmdSetMode;
    OutReport[2] = mode;
    Adapter->writeReport(OutReport);
    Adapter->readReportWithin(InReport, proto::kQuickReplyMs);
}
