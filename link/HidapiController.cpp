#include "link/HidapiController.h"

#include "link/DeviceLock.h"
#include "link/PortName.h"
#ifdef SERVOPROG_HAVE_LIBUDEV
#include "link/UdevMonitor.h"
#endif

#include <hidapi.h>

#include <QFileInfo>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// One present device node as hid_enumerate describes it.
struct Entry {
    QByteArray path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    QString productName;
};

std::vector<Entry> enumerateAll()
{
    std::vector<Entry> present;
    // hid_enumerate returns null both when there is no device and on failure; either way none is seen.
    hid_device_info* all = hid_enumerate(0, 0);
    for (const hid_device_info* info = all; info != nullptr; info = info->next) {
        if (info->path == nullptr)
            continue;
        present.push_back({QByteArray(info->path), info->vendor_id, info->product_id,
                           info->product_string != nullptr ? QString::fromWCharArray(info->product_string) : QString()});
    }
    hid_free_enumeration(all);
    return present;
}

QString hidapiErrorText(hid_device* device)
{
    const wchar_t* text = hid_error(device);
    return text != nullptr ? QString::fromWCharArray(text) : QStringLiteral("unknown error");
}

} // namespace

// One present device node. Taken while it holds an open hidapi handle and the device's lock.
class HidapiDevice : public HidDevice {
public:
    explicit HidapiDevice(Entry entry)
        : entry_(std::move(entry))
        , stableName_(StablePortName(QString::fromLocal8Bit(entry_.path)))
    {
    }
    ~HidapiDevice() override { close(); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    std::uint16_t vendorId() const override { return entry_.vendorId; }
    std::uint16_t productId() const override { return entry_.productId; }
    QString productName() const override { return entry_.productName; }
    const QByteArray& path() const { return entry_.path; }
    QString devicePath() const override { return QString::fromLocal8Bit(entry_.path); }
    // Known from the time it was found: once unplugged, sysfs no longer tells it.
    QString stableName() const override { return stableName_; }
    bool taken() const { return handle_ != nullptr; }

    bool open(QString& error)
    {
        std::unique_ptr<DeviceLock> lock = DeviceLock::take(entry_.path, error, heldElsewhere);
        if (!lock)
            return false;
        hid_device* handle = hid_open_path(entry_.path.constData());
        if (handle == nullptr) {
            error = QStringLiteral("Cannot open %1: %2.").arg(QString::fromLocal8Bit(entry_.path), hidapiErrorText(nullptr));
            return false;
        }
        handle_ = handle;
        lock_ = std::move(lock);
        return true;
    }

    void close()
    {
        if (handle_ != nullptr)
            hid_close(handle_);
        handle_ = nullptr;
        lock_.reset();
    }

    bool writeReport(const Report& report) override
    {
        if (handle_ == nullptr || gone)
            return false;
        // A reply that arrived after its read gave up must not be taken for the answer to this report.
        // The kernel keeps at most 64 reports per reader, so more than that means a device that
        // never stops talking: give up draining rather than hang.
        Report stale{};
        for (int drained = 0; drained < HidapiController::kMaxStaleReports; ++drained) {
            const int n = hid_read_timeout(handle_, stale.data(), stale.size(), 0);
            if (n < 0)
                return false;
            if (n == 0)
                break;
        }
        const int written = hid_write(handle_, report.data(), report.size());
        return written == static_cast<int>(report.size());
    }

    bool readReport(Report& report) override { return readReportWithin(report, HidapiController::kReadTimeoutMs); }

    bool readReportWithin(Report& report, int timeoutMs) override
    {
        return waitForReport(report, timeoutMs) == ReadStatus::Report;
    }

    ReadStatus waitForReport(Report& report, int timeoutMs) override
    {
        if (handle_ == nullptr || gone)
            return ReadStatus::Error;
        // hidraw puts the report number first; a shorter report leaves the rest zero.
        Report received{};
        const int n = hid_read_timeout(handle_, received.data(), received.size(), timeoutMs);
        if (n < 0)
            return ReadStatus::Error;
        if (n == 0)
            return ReadStatus::Timeout;
        report = received;
        return ReadStatus::Report;
    }

    bool announced = false; // arrival has been emitted
    // Unplugged; lives on only until the deviceUnplug handlers return. Set on the controller's
    // thread while a report may be under way on another.
    std::atomic<bool> gone = false;
    bool heldElsewhere = false; // the last check-out found it locked by another program

private:
    Entry entry_;
    QString stableName_;
    hid_device* handle_ = nullptr;
    std::unique_ptr<DeviceLock> lock_;
};

HidapiController::HidapiController(QObject* parent, const QString& udevControl)
    : HidDeviceController(parent)
{
    if (hid_init() != 0) {
        qWarning("servoprog: hidapi cannot be initialised: %s", qUtf8Printable(hidapiErrorText(nullptr)));
        return;
    }
    hidInitialised_ = true;
    releaseWatch_ = new QTimer(this);
    releaseWatch_->setInterval(kPollIntervalMs);
    connect(releaseWatch_, &QTimer::timeout, this, &HidapiController::watchReleases);
    // Listen first, then enumerate: a device that arrives in between is seen twice and kept once.
    // Without udevd nobody sends on udev's socket, so the monitor would hear nothing.
    if (QFileInfo::exists(udevControl) && startUdevMonitor())
        startWatch(kWatchIntervalMs, true);
    else
        startWatch(kPollIntervalMs, false);
    rescan(false);
    QTimer::singleShot(0, this, &HidapiController::announceNew);
}

HidapiController::~HidapiController()
{
    devices_.clear();
    if (hidInitialised_ && hid_exit() != 0)
        qWarning("servoprog: hidapi cannot be finalised");
}

bool HidapiController::startUdevMonitor()
{
#ifdef SERVOPROG_HAVE_LIBUDEV
    auto* monitor = new UdevMonitor(this, [this](const QByteArray& action, const QByteArray& node) {
        if (action == "add") {
            // udevd handles the old node's removal and its successor's arrival side by side, so the
            // add may come first: the vanished go before the new one is announced, or a holder of
            // the old one would let the new one pass.
            rescan(true);
            announceNew();
        } else if (action == "remove") {
            const auto it = std::find_if(devices_.begin(), devices_.end(),
                                         [&](const auto& d) { return !d->gone && d->path() == node; });
            if (it != devices_.end())
                unplug(it->get());
        }
    });
    if (monitor->start())
        return true;
    delete monitor;
#endif
    return false;
}

void HidapiController::startWatch(int intervalMs, bool confirmArrivals)
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, confirmArrivals] {
        rescan(true, confirmArrivals);
        announceNew();
    });
    timer->start(intervalMs);
}

void HidapiController::rescan(bool dropVanished, bool confirmArrivals)
{
    const std::vector<Entry> present = enumerateAll();
    const auto same = [](const HidapiDevice& d, const Entry& e) {
        return d.path() == e.path && d.vendorId() == e.vendorId && d.productId() == e.productId;
    };
    // Search afresh after every unplug, for the same reason as in announceNew.
    while (dropVanished) {
        const auto it = std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) {
            return !d->gone && std::none_of(present.begin(), present.end(), [&](const Entry& e) { return same(*d, e); });
        });
        if (it == devices_.end())
            break;
        unplug(it->get());
    }
    // A node with several top-level collections is listed once per collection: it is added once.
    QByteArrayList waiting;
    for (const Entry& e : present) {
        if (std::any_of(devices_.begin(), devices_.end(), [&](const auto& d) { return !d->gone && same(*d, e); }))
            continue;
        if (confirmArrivals && !unconfirmed_.contains(e.path)) {
            waiting.append(e.path);
            continue;
        }
        devices_.push_back(std::make_unique<HidapiDevice>(e));
    }
    if (confirmArrivals)
        unconfirmed_ = waiting;
}

void HidapiController::announceNew()
{
    // Search afresh after every emit: a handler may run a nested event loop that changes the list.
    for (;;) {
        const auto it = std::find_if(devices_.begin(), devices_.end(),
                                     [](const auto& d) { return !d->announced && !d->gone; });
        if (it == devices_.end())
            return;
        (*it)->announced = true;
        emit arrival(it->get());
    }
}

void HidapiController::watchReleases()
{
    // A device that another program gave up is free for us as if it had just been plugged in.
    bool watching = false;
    for (const auto& d : devices_) {
        if (!d->heldElsewhere || d->gone || d->taken())
            continue;
        if (DeviceLock::isFree(d->path())) {
            d->heldElsewhere = false;
            d->announced = false;
        } else {
            watching = true;
        }
    }
    if (!watching)
        releaseWatch_->stop();
    announceNew();
}

void HidapiController::unplug(HidapiDevice* device)
{
    device->gone = true;
    emit deviceUnplug(device);
    // The handlers have returned (connections are direct): now the object may go.
    const auto it = std::find_if(devices_.begin(), devices_.end(), [device](const auto& d) { return d.get() == device; });
    if (it != devices_.end())
        devices_.erase(it);
}

HidapiDevice* HidapiController::find(const HidDevice* device) const
{
    const auto it = std::find_if(devices_.begin(), devices_.end(), [device](const auto& d) { return d.get() == device; });
    return it != devices_.end() ? it->get() : nullptr;
}

HidDevice* HidapiController::checkOutById(std::uint16_t vendorId, std::uint16_t productId)
{
    lastError_.clear();
    QString firstError;
    for (const auto& d : devices_) {
        if (d->gone || d->taken() || d->vendorId() != vendorId || d->productId() != productId)
            continue;
        QString error;
        if (d->open(error))
            return d.get();
        if (d->heldElsewhere)
            releaseWatch_->start();
        // Another adapter of the same kind may still be free; report the first failure if none is.
        if (firstError.isEmpty())
            firstError = error;
    }
    lastError_ = firstError;
    return nullptr;
}

HidDevice* HidapiController::checkOut(HidDevice* device)
{
    lastError_.clear();
    HidapiDevice* d = find(device);
    if (d == nullptr || d->gone || d->taken())
        return nullptr;
    if (d->open(lastError_))
        return d;
    if (d->heldElsewhere)
        releaseWatch_->start();
    return nullptr;
}

void HidapiController::checkIn(HidDevice* device)
{
    if (HidapiDevice* d = find(device))
        d->close();
}
