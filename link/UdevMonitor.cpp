/*
 * Wraps a libudev netlink monitor that is filtered to the hidraw subsystem. A QSocketNotifier
 * watches the monitor's socket, and each event's action and device node go to the handler. Events
 * arrive only after start succeeds. Whatever start created before it failed is freed by the
 * destructor.
 */
#include "link/UdevMonitor.h"

#include <QSocketNotifier>

#include <utility>

#include <libudev.h>

UdevMonitor::UdevMonitor(QObject* parent, Handler handler)
    : QObject(parent)
    , handler_(std::move(handler))
{
}

UdevMonitor::~UdevMonitor()
{
    // The notifier is deleted before the monitor whose descriptor it watches is released.
    delete notifier_;
    if (monitor_ != nullptr)
        udev_monitor_unref(monitor_);
    if (udev_ != nullptr)
        udev_unref(udev_);
}

bool UdevMonitor::start()
{
    udev_ = udev_new();
    if (udev_ == nullptr)
        return false;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(monitor_) < 0)
        return false;
    const int fd = udev_monitor_get_fd(monitor_);
    if (fd < 0)
        return false;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, &UdevMonitor::readEvents);
    return true;
}

void UdevMonitor::readEvents()
{
    // The socket is non-blocking: take every event that is waiting.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        // A missing action or node becomes an empty byte array.
        const QByteArray actionText(action != nullptr ? action : "");
        const QByteArray nodeText(node != nullptr ? node : "");
        // Both strings were copied above, so the device can be released before the handler runs.
        udev_device_unref(device);
        handler_(actionText, nodeText);
    }
}
