/*
 * Owns the simulated devices and behaves as a HID controller over them. Plugging and unplugging
 * only schedule arrival and removal signals on zero-delay timers, so handlers hear of them from
 * the event loop. Check-out lends a pointer, recorded in taken_ until checkIn. Removal destroys a
 * device only after its deviceUnplug handlers have returned. Paths are the prefix and a count that
 * is never reused.
 */
#include "sim/SimController.h"

#include <QMetaObject>
#include <QtGlobal>
#include <QTimer>

#include <algorithm>

SimController::SimController(QObject* parent)
    : HidDeviceController(parent)
{
}

SimController::~SimController() = default;

SimAdapter* SimController::plugAdapter(const QString& productName)
{
    return plugDevice(kAdapterVendorId, kAdapterProductId, productName);
}

SimAdapter* SimController::plugDevice(std::uint16_t vendorId, std::uint16_t productId, const QString& productName)
{
    devices_.push_back(
        std::make_unique<SimAdapter>(vendorId, productId, productName, QStringLiteral("%1:%2").arg(pathPrefix_).arg(++plugged_)));
    SimAdapter* device = devices_.back().get();
    // Copied when plugged: a later setBootReplyDelayMs leaves devices already plugged as they
    // were.
    device->bootReplyDelayMs = bootReplyDelayMs_;
    // This runs under the adapter's lock, but it only schedules a timer.
    device->onUnplugFault = [this](SimAdapter* d) { announceRemoval(d); };
    announceArrival(device);
    return device;
}

void SimController::announcePresent()
{
    for (const auto& d : devices_)
        announceArrival(d.get());
}

void SimController::announceArrival(SimAdapter* device)
{
    QTimer::singleShot(0, this, [this, device] {
        // The device may have been destroyed before the timer fires, so it is looked up by pointer
        // before it is touched; an unplugged device gets no arrival.
        const bool present = std::any_of(devices_.begin(), devices_.end(),
                                          [device](const auto& d) { return d.get() == device; });
        if (present && !device->unplugged())
            emit arrival(device);
    });
}

void SimController::unplug(SimAdapter* device)
{
    device->markUnplugged();
    announceRemoval(device);
}

void SimController::announceRemoval(SimAdapter* device)
{
    QTimer::singleShot(0, this, [this, device] {
        auto it = std::find_if(devices_.begin(), devices_.end(), [device](const auto& d) { return d.get() == device; });
        // A removal announced twice, by a SimFault and by unplug, finds the device gone the second
        // time and does nothing.
        if (it == devices_.end())
            return;
        emit deviceUnplug(device);
        // The handlers have returned: now the object may go.
        taken_.erase(std::remove(taken_.begin(), taken_.end(), device), taken_.end());
        // Looked up again because the handlers may have changed devices_, leaving the earlier
        // iterator invalid.
        it = std::find_if(devices_.begin(), devices_.end(), [device](const auto& d) { return d.get() == device; });
        if (it != devices_.end())
            devices_.erase(it);
    });
}

HidDevice* SimController::checkOutById(std::uint16_t vendorId, std::uint16_t productId)
{
    lastError_.clear();
    for (const auto& d : devices_) {
        // A device already checked out, or unplugged, is not lent a second time.
        if (d->vendorId() == vendorId && d->productId() == productId && !d->unplugged() && !isCheckedOut(d.get()))
            return take(d.get());
    }
    return nullptr;
}

HidDevice* SimController::checkOut(HidDevice* device)
{
    lastError_.clear();
    for (const auto& d : devices_) {
        if (d.get() == device && !d->unplugged() && !isCheckedOut(device))
            return take(d.get());
    }
    return nullptr;
}

SimAdapter* SimController::take(SimAdapter* device)
{
    // The open error applies only to devices with the adapter's ids, and it becomes lastError.
    if (IsAdapter(*device) && !openError_.isEmpty()) {
        lastError_ = openError_;
        return nullptr;
    }
    taken_.push_back(device);
    return device;
}

void SimController::checkIn(HidDevice* device)
{
    taken_.erase(std::remove(taken_.begin(), taken_.end(), device), taken_.end());
}

bool SimController::isCheckedOut(const HidDevice* device) const
{
    return std::find(taken_.begin(), taken_.end(), device) != taken_.end();
}

std::optional<int> ReplyDelayFromEnvironment(const char* variable, QString* error)
{
    constexpr int kMaxMs = 1000;
    // Unset means no pause; a non-number, a negative value or one above 1000 is an error.
    if (!qEnvironmentVariableIsSet(variable))
        return 0;
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(variable, &ok);
    if (ok && ms >= 0 && ms <= kMaxMs)
        return ms;
    *error = QStringLiteral("%1 must be a whole number of milliseconds from 0 to %2").arg(QLatin1String(variable)).arg(kMaxMs);
    return std::nullopt;
}
