#pragma once

#include "link/HidDevice.h"

#include <QString>

#include <optional>

// Whether `name`, as --adapter gives it, names the device: its path or its stable name.
bool AdapterNamed(const HidDevice& device, const QString& name);

// An adapter that arrived, taken for a front end that wants adapters named `wantedPath` (any, when
// empty): nothing when the device is not one it wants; else the device taken, or nullptr with the
// controller's reason (empty where it gives none).
struct PickedAdapter {
    HidDevice* device = nullptr;
    QString why;
};
std::optional<PickedAdapter> PickUpAdapter(HidDeviceController& controller, HidDevice* device, const QString& wantedPath);

// A controller that holds one device taken from another controller and lends it to one servo
// session, so that the session works on that very adapter whatever else is attached, and can
// live on a thread of its own.
class LentController : public HidDeviceController {
    Q_OBJECT
public:
    using HidDeviceController::HidDeviceController;

    void lend(HidDevice* device) { device_ = device; }
    HidDevice* device() const { return device_; }

    HidDevice* checkOutById(std::uint16_t vendorId, std::uint16_t productId) override;
    HidDevice* checkOut(HidDevice* device) override;
    void checkIn(HidDevice* device) override;

private:
    HidDevice* device_ = nullptr;
    bool out_ = false;
};
