#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

// One HID report of the programming adapter: 64 bytes, byte 0 is the report number.
using Report = std::array<std::uint8_t, 64>;

// How a wait for an input report ended: a report, a wait that expired, or an error of the device
// (unplugged, or the system refused the read), told apart as hidapi tells them.
enum class ReadStatus { Report, Timeout, Error };

// The adapter's USB ids.
inline constexpr std::uint16_t kAdapterVendorId = 0x0471;
inline constexpr std::uint16_t kAdapterProductId = 0x13AA;

// One present HID device as the program sees it.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    virtual std::uint16_t vendorId() const = 0;
    virtual std::uint16_t productId() const = 0;
    virtual QString productName() const = 0;            // USB product string; may be empty
    virtual bool writeReport(const Report& report) = 0; // one output report; true when written
    virtual bool readReport(Report& report) = 0;        // next input report; false on error or when the bounded wait expires
    // The next input report, waiting at most timeoutMs for it; false on error or when that wait
    // expires. A device that cannot bound each wait keeps the bound of readReport.
    virtual bool readReportWithin(Report& report, int timeoutMs)
    {
        static_cast<void>(timeoutMs);
        return readReport(report);
    }
    // The next input report within timeoutMs, and how the wait ended. A device that cannot tell an
    // error from an expired wait gives Timeout for both.
    virtual ReadStatus waitForReport(Report& report, int timeoutMs)
    {
        return readReportWithin(report, timeoutMs) ? ReadStatus::Report : ReadStatus::Timeout;
    }
    // Where the device is attached (e.g. /dev/hidraw3), to tell several adapters apart; may be empty.
    virtual QString devicePath() const { return {}; }
    // A name for the port the device is plugged into that stays the same from one plug-in to the
    // next there (e.g. usb-1-1.2, where devicePath may change from /dev/hidraw2 to /dev/hidraw5);
    // the device path where nothing steadier is known.
    virtual QString stableName() const { return devicePath(); }
};

// Whether a device is the programming adapter, by its USB ids.
inline bool IsAdapter(const HidDevice& device)
{
    return device.vendorId() == kAdapterVendorId && device.productId() == kAdapterProductId;
}

// Finds HID devices, reports their arrival and removal, and hands them out for exclusive use.
// Notifications arrive through the event loop; connect to them directly (not queued), since a
// device object is only guaranteed to live until the handlers of its deviceUnplug have returned.
class HidDeviceController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // First present device with these ids that is not taken yet, now taken for exclusive use; nullptr if none or it cannot be opened.
    virtual HidDevice* checkOutById(std::uint16_t vendorId, std::uint16_t productId) = 0;
    // This very device, announced by arrival and not taken yet, now taken for exclusive use; nullptr
    // (with lastError telling why, where known) if it cannot be. A controller that cannot pick
    // one device among several gives nullptr.
    virtual HidDevice* checkOut(HidDevice* device)
    {
        Q_UNUSED(device);
        return nullptr;
    }
    // Gives a checked-out device back; allowed from within a deviceUnplug handler for that very device.
    virtual void checkIn(HidDevice* device) = 0;
    // Why the last checkOutById returned nullptr although a matching device was present (e.g. no permission); empty otherwise.
    virtual QString lastError() const { return {}; }
signals:
    void arrival(HidDevice* device);      // plugged in; also once per device already present at start, after the event loop starts
    void deviceUnplug(HidDevice* device); // a device known to the controller was unplugged
};
