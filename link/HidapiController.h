#pragma once

#include "link/HidDevice.h"

#include <QByteArrayList>
#include <QString>

#include <memory>
#include <vector>

class HidapiDevice;
class QTimer;

// The real HID controller: hidapi (over hidraw on Linux, over Windows' HID driver on Windows), with
// udev's monitor for hotplug where udevd runs and devices enumerated on a timer always (on Windows
// the timer alone): udev's socket can outlive udevd, or come from a host
// whose events never reach this namespace, so the monitor alone cannot be trusted. A device that
// another program held when it was to be checked out is announced again by arrival once that
// program has let it go.
class HidapiController : public HidDeviceController {
    Q_OBJECT
public:
    // Where udevd listens while it runs: without udevd its monitor would hear nothing.
    static constexpr char kUdevControl[] = "/run/udev/control";

    // udevControl is looked at to tell whether udevd runs.
    explicit HidapiController(QObject* parent = nullptr, const QString& udevControl = QString::fromLatin1(kUdevControl));
    ~HidapiController() override;

    HidDevice* checkOutById(std::uint16_t vendorId, std::uint16_t productId) override;
    HidDevice* checkOut(HidDevice* device) override;
    void checkIn(HidDevice* device) override;
    QString lastError() const override { return lastError_; }

    // How long readReport waits for an input report: long enough for a flash-page erase.
    static constexpr int kReadTimeoutMs = 2000;
    // Input reports drained before a write at the most.
    static constexpr int kMaxStaleReports = 64;
    // How often devices are enumerated again where no udev monitor can be had, and how often a
    // device that another program holds is looked at for its release.
    static constexpr int kPollIntervalMs = 500;
    // How often devices are enumerated beside a udev monitor. A removal found so counts at once;
    // an arrival the monitor did not report only when the next enumeration still finds it, by
    // when udevd, if it runs at all, has applied the rules that give access to the node.
    static constexpr int kWatchIntervalMs = 1000;

private:
    bool startUdevMonitor();
    void startWatch(int intervalMs, bool confirmArrivals);
    // Adds the devices present and, with dropVanished, unplugs the ones gone. With confirmArrivals
    // a new device is added only when the previous rescan saw it too.
    void rescan(bool dropVanished, bool confirmArrivals = false);
    void announceNew();
    void watchReleases();
    void unplug(HidapiDevice* device);
    HidapiDevice* find(const HidDevice* device) const;

    std::vector<std::unique_ptr<HidapiDevice>> devices_;
    // Nodes the last confirming rescan found that were not added yet.
    QByteArrayList unconfirmed_;
    QString lastError_;
    QTimer* releaseWatch_ = nullptr;
    bool hidInitialised_ = false;
};
