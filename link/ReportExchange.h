#pragma once

#include "link/HidDevice.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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

    // Servo memory from `address` on into `buffer`, in chunks; false when a chunk failed.
    bool readBlock(std::uint8_t command, std::uint16_t address, std::span<std::uint8_t> buffer);
    bool writeBlock(std::uint8_t command, std::uint16_t address, std::span<const std::uint8_t> data);
    // A boot frame of the data bytes (at most proto::kMaxBootCount).
    bool sendBootFrame(std::uint8_t command, std::span<const std::uint8_t> data);
    // The bootloader's reply into `buffer` (at most proto::kMaxChunk bytes); false when none came,
    // or it was not a good one.
    bool readBootReply(std::span<std::uint8_t> buffer);
    // Asks the bootloader to start the servo's firmware: its answer, none when it gave none.
    std::optional<std::uint8_t> leaveBootloader();
    void setAdapterMode(std::uint8_t mode);

    void pause(int milliseconds) const { sleep_(milliseconds); }
    // Replaces the sleep, so that a benchmark can take the protocol's pauses apart from host work.
    void setSleep(SleepFn sleep) { sleep_ = std::move(sleep); }

private:
    bool blockTransfer(std::uint8_t command, std::uint16_t address, std::uint8_t* readBuffer,
                       const std::uint8_t* writeData, std::size_t length);
    bool goodReply(bool testError) const;
    // Waits for the next input report into in_; true when one came.
    bool awaitReply(int timeoutMs);

    SleepFn sleep_;
    HidDevice* adapter_ = nullptr;
    bool ready_ = false;
    // The next output report and the last input report; never cleared between reports, so bytes
    // beyond a frame's own are those of the frames before.
    Report out_{};
    Report in_{};
};
