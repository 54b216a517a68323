#pragma once

#include "link/HidDevice.h"

#include <QByteArray>

#include <memory>
#include <vector>

class HidapiDevice;

// The real HID controller: hidapi over hidraw, with libudev for hotplug (polling without it).
class HidapiController : public HidDeviceController {
    Q_OBJECT
public:
    explicit HidapiController(QObject* parent = nullptr);
    ~HidapiController() override;

    HidDevice* checkOutById(std::uint16_t vendorId, std::uint16_t productId) override;
    HidDevice* checkOut(HidDevice* device) override;
    void checkIn(HidDevice* device) override;
    QString lastError() const override { return lastError_; }

    // How long readReport waits for an input report: long enough for a flash-page erase.
    static constexpr int kReadTimeoutMs = 2000;
    // Input reports drained before a write at the most.
    static constexpr int kMaxStaleReports = 64;
    // How often devices are enumerated again where no udev monitor can be had.
    static constexpr int kPollIntervalMs = 500;

private:
    bool startUdevMonitor();
    void startPolling();
    void rescan(bool dropVanished);
    void announceNew();
    void unplug(HidapiDevice* device);
    HidapiDevice* find(const HidDevice* device) const;

    std::vector<std::unique_ptr<HidapiDevice>> devices_;
    QString lastError_;
    bool hidInitialised_ = false;
};

namespace hidraw {

// The sentence for lastError() when opening or locking the node failed with this errno.
QString openErrorText(const QByteArray& node, int error);

// Opens the node and takes an advisory exclusive lock on it, since hidraw itself lets any number of
// programs open a device. Returns the descriptor that holds the lock, or -1 with the reason in error.
int openLocked(const QByteArray& node, QString& error);

} // namespace hidraw
