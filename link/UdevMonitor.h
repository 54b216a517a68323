#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Tells of hidraw nodes as they come and go. It listens to udev rather than to the kernel, so a new
// node is reported only after udev's rules (and with them the access rights) have been applied.
// Built with libudev only (SERVOPROG_HAVE_LIBUDEV).
class UdevMonitor : public QObject {
public:
    using Handler = std::function<void(const QByteArray& action, const QByteArray& node)>;

    UdevMonitor(QObject* parent, Handler handler);
    ~UdevMonitor() override;

    // Listens from now on; false when udev's monitor cannot be had.
    bool start();

private:
    void readEvents();

    Handler handler_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};
