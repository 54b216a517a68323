#include "link/HidapiController.h"

HidapiController::HidapiController(QObject* parent)
    : HidDeviceController(parent)
{
}

HidapiController::~HidapiController() = default;

HidDevice* HidapiController::checkOutById(std::uint16_t, std::uint16_t)
{
    return nullptr;
}

void HidapiController::checkIn(HidDevice*)
{
}
