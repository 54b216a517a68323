#pragma once

#include "link/HidDevice.h"

// The real HID controller: hidapi over hidraw, with libudev for hotplug.
class HidapiController : public HidDeviceController {
    Q_OBJECT
public:
    explicit HidapiController(QObject* parent = nullptr);
    ~HidapiController() override;

    HidDevice* checkOutById(std::uint16_t vendorId, std::uint16_t productId) override;
    void checkIn(HidDevice* device) override;
    QString lastError() const override { return lastError_; }

private:
    QString lastError_;
};
