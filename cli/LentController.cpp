/*
 * Hands out the one lent device through the controller interface, by pointer or by vendor and
 * product id, to one holder at a time until it is checked in.
 */
#include "cli/LentController.h"

HidDevice* LentController::checkOutById(std::uint16_t vendorId, std::uint16_t productId)
{
    if (device_ == nullptr || device_->vendorId() != vendorId || device_->productId() != productId)
        return nullptr;
    return checkOut(device_);
}

HidDevice* LentController::checkOut(HidDevice* device)
{
    // Any other device, or a second checkout before checkIn, yields nullptr.
    if (device == nullptr || device != device_ || out_)
        return nullptr;
    out_ = true;
    return device_;
}

void LentController::checkIn(HidDevice* device)
{
    if (device == device_)
        out_ = false;
}

bool AdapterNamed(const HidDevice& device, const QString& name)
{
    return device.devicePath() == name || device.stableName() == name;
}

std::optional<PickedAdapter> PickUpAdapter(HidDeviceController& controller, HidDevice* device, const QString& wantedPath)
{
    // nullopt tells the caller to ignore the device; a refused checkout still yields a value, so
    // the caller can report why.
    if (!IsAdapter(*device) || (!wantedPath.isEmpty() && !AdapterNamed(*device, wantedPath)))
        return std::nullopt;
    PickedAdapter picked{controller.checkOut(device), {}};
    if (picked.device == nullptr)
        picked.why = controller.lastError();
    return picked;
}
