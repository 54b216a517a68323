#pragma once

#include <QString>

// A name for the port a HID device is plugged into, which stays the same when it is unplugged and
// plugged in there again, as hidraw numbers do not: "usb-" and the USB port path of its interface
// (usb-1-1.2), "uhid-" and the HID device's own name for a virtual device made through /dev/uhid
// (uhid-0003:0471:13AA.0004), and the device path itself where the kernel's device tree tells
// neither (no /dev/hidrawN path, no sysfs). `sysfs` is where that tree is mounted.
QString StablePortName(const QString& devicePath, const QString& sysfs = QStringLiteral("/sys"));
