/*
 * Turns a /dev/hidrawN path into a port name that survives replugging. It follows the node's sysfs
 * link to the HID device folder and names the port after that folder's parent, and it falls back
 * to the path itself.
 */
#include "link/PortName.h"

#include <QFileInfo>
#include <QRegularExpression>

QString StablePortName(const QString& devicePath, const QString& sysfs)
{
    static const QLatin1String kHidrawPrefix("/dev/hidraw");
    if (!devicePath.startsWith(kHidrawPrefix))
        return devicePath;
    // /sys/class/hidraw/hidraw3/device leads to the HID device, whose folder lies in that of its
    // USB interface (…/1-1.2/1-1.2:1.0/0003:0471:13AA.0005) or in uhid's (…/misc/uhid/0003:…).
    const QString node = devicePath.mid(5);
    const QString hid = QFileInfo(sysfs + QStringLiteral("/class/hidraw/") + node + QStringLiteral("/device")).canonicalFilePath();
    // canonicalFilePath is empty when the link does not exist, e.g. when no sysfs is mounted at
    // that place.
    if (hid.isEmpty())
        return devicePath;
    const QFileInfo hidFolder(hid);
    const QString parent = QFileInfo(hidFolder.path()).fileName();
    // For example, the parent "1-1.2:1.0" captures "1-1.2" and gives "usb-1-1.2".
    static const QRegularExpression usbInterface(QStringLiteral("^(\\d+-\\d+(?:\\.\\d+)*):\\d+\\.\\d+$"));
    if (const QRegularExpressionMatch match = usbInterface.match(parent); match.hasMatch())
        return QStringLiteral("usb-") + match.captured(1);
    if (parent == QLatin1String("uhid"))
        return QStringLiteral("uhid-") + hidFolder.fileName();
    return devicePath;
}
