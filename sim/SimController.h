#pragma once

#include "link/HidDevice.h"
#include "sim/SimAdapter.h"

#include <memory>
#include <optional>
#include <vector>

// A HID controller over simulated devices. Arrivals and removals are announced through the
// event loop, as a real controller does; a device object lives until the handlers of its
// deviceUnplug have returned.
class SimController : public HidDeviceController {
    Q_OBJECT
public:
    explicit SimController(QObject* parent = nullptr);
    ~SimController() override;

    HidDevice* checkOutById(std::uint16_t vendorId, std::uint16_t productId) override;
    HidDevice* checkOut(HidDevice* device) override;
    void checkIn(HidDevice* device) override;
    QString lastError() const override { return lastError_; }

    // Plugs in a device; its arrival is announced once the event loop runs. Devices are found at
    // the paths sim:1, sim:2, ... in the order they were plugged in (`prefix`:1, ... once set).
    SimAdapter* plugAdapter(const QString& productName = QString::fromLatin1(kSimAdapterProductName));
    SimAdapter* plugDevice(std::uint16_t vendorId, std::uint16_t productId, const QString& productName);
    // Announces every device still plugged in once more, as a controller started now would, so
    // that one simulation can serve several front ends one after another.
    void announcePresent();
    // Unplugs a device; the removal is announced once the event loop runs.
    void unplug(SimAdapter* device);

    // Names the paths of the devices plugged from now on, so that two programs running at once on
    // simulators of their own record different adapters.
    void setPathPrefix(const QString& prefix) { pathPrefix_ = prefix; }
    // The bootloader of every adapter plugged from now on waits this long before each reply.
    void setBootReplyDelayMs(int ms) { bootReplyDelayMs_ = ms; }

    // Devices of the adapter's ids that cannot be opened make check-out fail with this reason.
    void setOpenError(const QString& reason) { openError_ = reason; }

    bool isCheckedOut(const HidDevice* device) const;
    const std::vector<std::unique_ptr<SimAdapter>>& devices() const { return devices_; }

private:
    void announceArrival(SimAdapter* device);
    QString pathPrefix_ = QStringLiteral("sim");
    int bootReplyDelayMs_ = 0;
    void announceRemoval(SimAdapter* device);
    SimAdapter* take(SimAdapter* device);

    std::vector<std::unique_ptr<SimAdapter>> devices_;
    std::vector<SimAdapter*> taken_;
    QString lastError_;
    QString openError_;
    int plugged_ = 0;
};

// The simulator's pauses the environment may ask for, so that a command takes long enough to be
// watched or interrupted by hand: before each reply of the bootloader, and of the servo.
inline constexpr char kBootReplyVariable[] = "SERVOPROG_SIM_BOOT_REPLY_MS";
inline constexpr char kServoReplyVariable[] = "SERVOPROG_SIM_REPLY_MS";
// The pause `variable` asks for (0 when it is not set); nullopt, with `error` saying why, when it
// asks for something else than 0 to 1000 ms.
std::optional<int> ReplyDelayFromEnvironment(const char* variable, QString* error);
