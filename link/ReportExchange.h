#pragma once

#include "link/HidDevice.h"

#include <cstdint>
#include <functional>
#include <utility>

// The report exchange with the programming adapter: block frames that move servo memory in
// chunks, the short boot frames of the bootloader and the adapter-mode frame. Every operation
// is synchronous and reports success as its result; none throws, logs or retries.
class ReportExchange {
public:
    using SleepFn = std::function<void(int milliseconds)>;

    ReportExchange();
    // A sleep of our own choosing, so that benchmarks can measure host work alone.
    explicit ReportExchange(SleepFn sleep);

    // Holds a checked-out adapter, not ready yet: block frames reach it (its preparation), boot
    // frames not.
    void attach(HidDevice& adapter);
    // Lets the adapter go: nothing held, nothing ready.
    void detach();
    // Whether the held adapter is prepared and connected, so that boot frames may reach it.
    void setReady(bool ready) { ready_ = ready; }
    bool isReady() const { return adapter_ != nullptr && ready_; }
    // The held adapter, or nullptr.
    HidDevice* adapter() const { return adapter_; }

    bool readBlock(std::uint8_t command, std::uint16_t address, std::uint8_t* buffer, std::uint16_t length);
    bool writeBlock(std::uint8_t command, std::uint16_t address, const std::uint8_t* data, std::uint16_t length);
    // A boot frame of `count` data bytes (at most proto::kMaxBootCount).
    bool sendBootFrame(std::uint8_t command, const std::uint8_t* data, int count);
    int readBootReply(std::uint8_t* buffer, int n);
    int leaveBootloader();
    void setAdapterMode(std::uint8_t mode);

    void pause(int milliseconds) const { sleep_(milliseconds); }
    // Replaces the sleep, so that a benchmark can take the protocol's pauses apart from host work.
    void setSleep(SleepFn sleep) { sleep_ = std::move(sleep); }

private:
    bool blockTransfer(std::uint8_t command, std::uint16_t address, std::uint8_t* readBuffer,
                       const std::uint8_t* writeData, std::uint16_t length);
    bool goodReply(bool testError) const;

    SleepFn sleep_;
    HidDevice* adapter_ = nullptr;
    bool ready_ = false;
    // The next output report and the last input report; never cleared between reports, so bytes
    // beyond a frame's own are those of the frames before.
    Report out_{};
    Report in_{};
};
