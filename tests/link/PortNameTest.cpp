#include "link/PortName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A device tree as the kernel lays it out under /sys: each hidraw node's "device" link leads to its
// HID device, inside the folder of what carries it.
TEST(PortName, NamesThePortFromTheDeviceTreeAndFallsBackToThePath)
{
    QTemporaryDir sysfs;
    const auto hidraw = [&sysfs](const char* node, const QString& device) {
        const QString hid = sysfs.filePath(QStringLiteral("devices/") + device);
        ASSERT_TRUE(QDir().mkpath(hid));
        const QString classFolder = sysfs.filePath(QStringLiteral("class/hidraw/") + QLatin1String(node));
        ASSERT_TRUE(QDir().mkpath(classFolder));
        ASSERT_TRUE(QFile::link(hid, classFolder + QStringLiteral("/device")));
    };
    hidraw("hidraw3", QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-1/1-1.2/1-1.2:1.0/0003:0471:13AA.0005"));
    hidraw("hidraw7", QStringLiteral("pci0000:00/0000:00:14.0/usb3/3-1/3-1.4/3-1.4.2/3-1.4.2:1.0/0003:0471:13AA.0009"));
    hidraw("hidraw0", QStringLiteral("usb2/2-3/2-3:1.0/0003:0471:13AA.0001"));
    hidraw("hidraw4", QStringLiteral("virtual/misc/uhid/0003:0471:13AA.0004"));
    hidraw("hidraw5", QStringLiteral("platform/i2c-1/i2c-ELAN0001:00/0018:04F3:3195.0002"));

    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/dev/hidraw3", "usb-1-1.2"},
        {"/dev/hidraw7", "usb-3-1.4.2"},
        {"/dev/hidraw0", "usb-2-3"},
        {"/dev/hidraw4", "uhid-0003:0471:13AA.0004"},
        {"/dev/hidraw5", "/dev/hidraw5"}, // neither USB nor uhid: the path
        {"/dev/hidraw9", "/dev/hidraw9"}, // no such node in the tree
        {"sim:1", "sim:1"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StablePortName(QLatin1String(c.path), sysfs.path()), QLatin1String(c.name)) << c.path;
}

} // namespace
