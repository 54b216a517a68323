#pragma once

#include "link/HidDevice.h"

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
