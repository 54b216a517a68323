#pragma once

#include "link/HidDevice.h"
#include "sim/SimServo.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

// The product name of the simulated adapter, as the adapter of this generation reports it.
inline constexpr char kSimAdapterProductName[] = "USB Servo Programmer 1.2";

// A fault that the simulated adapter applies to one output report, then forgets.
struct SimFault {
    enum class Kind {
        NoReply,   // the report is taken, no reply comes (the read times out)
        Status0,   // the reply's status byte is 0
        ErrorByte, // the reply's error byte is `value`
        ReplyByte, // the reply's first payload byte is `value`
        Unplug,    // the report is taken, then the device is unplugged
    };
    Kind kind = Kind::NoReply;
    int command = -1;        // only reports with this command byte count; -1 counts every report
                             // and kNotIdentity every report but the identity request
    int skip = 0;            // matching reports to let through before this one
    std::uint8_t value = 0;

    // The poll asks for the identity over and over, and READ asks the same way: a fault that
    // lets identity requests through hits the next command a user runs (READ's block read, WRITE,
    // DEFAULT), not the next poll.
    static constexpr int kNotIdentity = -2;
};

// A simulated programming adapter (or, with other ids, an unrelated HID device). It answers each
// output report as the adapter, the servo behind it and the servo's bootloader do.
//
// Reports may be exchanged on another thread than the one that plugs servos in and out or
// unplugs the adapter: those operations are locked against each other. The public fields are for
// single-threaded tests and setup before the adapter is in use.
class SimAdapter : public HidDevice {
public:
    SimAdapter(std::uint16_t vendorId, std::uint16_t productId, QString productName, QString path = {});

    std::uint16_t vendorId() const override { return vendorId_; }
    std::uint16_t productId() const override { return productId_; }
    QString productName() const override { return productName_; }
    QString devicePath() const override { return path_; }
    // The path, unless a test gives the adapter a port name of its own, as a USB adapter has.
    QString stableName() const override { return stableName_.isEmpty() ? path_ : stableName_; }
    void setStableName(const QString& name) { stableName_ = name; }
    bool writeReport(const Report& report) override;
    bool readReport(Report& report) override;
    // An unplugged adapter's read fails; a reply that is not there is a wait that expired at once.
    ReadStatus waitForReport(Report& report, int timeoutMs) override;

    // Adapter state.
    std::uint8_t mode = 0;
    bool acceptsModeChange = true;
    std::optional<SimServo> servo;
    // A slow bootloader: each of its replies is this long in coming (0: at once, as every other
    // reply). Below the program's wait for a bootloader reply, or the reply counts as missing.
    int bootReplyDelayMs = 0;
    // A slow adapter: each reply of the servo (identity, block, defaults) is this long in coming.
    int servoReplyDelayMs = 0;
    // Plugs a servo in (or takes it out, with nullopt) while the adapter may be in use.
    void setServo(std::optional<SimServo> next);
    // A copy of the servo as it is now, taken while the adapter may be in use.
    std::optional<SimServo> servoNow() const;

    // Every output report received, in order, while `keepsReceived`: a program that runs for
    // thousands of servos and looks at none of them turns it off.
    std::vector<Report> received;
    bool keepsReceived = true;
    // Output reports received with this command byte.
    std::vector<Report> receivedWith(std::uint8_t command) const;

    void addFault(const SimFault& fault) { faults_.push_back(fault); }
    void clearFaults() { faults_.clear(); }
    // Seeds the bootloader's side of the mask exchange.
    void seedBootloader(std::uint32_t seed) { rng_.seed(seed); }
    // The mask agreed in the last exchange.
    const std::array<std::uint8_t, 22>& bootMask() const { return mask_; }

    bool unplugged() const;
    void markUnplugged();
    // Plugged in again after an unplug: no reply is left over, the remaining faults stay.
    void replug();
    // Called when a fault unplugs the device; the controller announces it.
    std::function<void(SimAdapter*)> onUnplugFault;
    // Called with every output report as it arrives, before it is answered: lets a test see what
    // the program had done by the time a given report went out. It runs under the adapter's lock,
    // so it must not call the adapter's own locking functions.
    std::function<void(const Report&)> onReport;
    // Called under the adapter's lock with the servo each time a report changed it (its memory
    // or its flash), before the reply goes out.
    std::function<void(const SimServo&)> onServoChanged;

private:
    QString stableName_;
    std::optional<Report> answer(const Report& out);
    std::optional<Report> answerServo(const Report& out, Report reply);
    std::optional<Report> answerBootloader(const Report& out, Report reply);

    std::uint16_t vendorId_;
    std::uint16_t productId_;
    QString productName_;
    QString path_;
    mutable std::mutex mutex_;
    std::deque<Report> input_;
    std::vector<SimFault> faults_;
    std::array<std::uint8_t, 22> mask_{};
    std::mt19937 rng_{0x5EED};
    bool unplugged_ = false;
    int replyDelayMs_ = 0; // for the reply now waiting to be read
};
