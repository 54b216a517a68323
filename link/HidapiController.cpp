#include "link/HidapiController.h"

#include <hidapi.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <system_error>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef SERVOPROG_HAVE_LIBUDEV
#include <libudev.h>
#endif

namespace {

// One present hidraw node as hid_enumerate describes it.
struct Entry {
    QByteArray path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    QString productName;
};

std::vector<Entry> enumerateAll()
{
    std::vector<Entry> present;
    // hid_enumerate returns null both when there is no device and on failure; either way none is seen.
    hid_device_info* all = hid_enumerate(0, 0);
    for (const hid_device_info* info = all; info != nullptr; info = info->next) {
        if (info->path == nullptr)
            continue;
        present.push_back({QByteArray(info->path), info->vendor_id, info->product_id,
                           info->product_string != nullptr ? QString::fromWCharArray(info->product_string) : QString()});
    }
    hid_free_enumeration(all);
    return present;
}

QString hidapiErrorText(hid_device* device)
{
    const wchar_t* text = hid_error(device);
    return text != nullptr ? QString::fromWCharArray(text) : QStringLiteral("unknown error");
}

void closeDescriptor(int fd)
{
    // Linux frees the descriptor and its lock even when close() fails; there is nothing to retry.
    if (::close(fd) != 0)
        qWarning("servoprog: closing a device descriptor failed: %s", std::generic_category().message(errno).c_str());
}

#ifdef SERVOPROG_HAVE_LIBUDEV
// Tells of hidraw nodes as they come and go. It listens to udev rather than to the kernel, so a new
// node is reported only after udev's rules (and with them the access rights) have been applied.
class UdevMonitor : public QObject {
public:
    using Handler = std::function<void(const QByteArray& action, const QByteArray& node)>;

    UdevMonitor(QObject* parent, Handler handler)
        : QObject(parent)
        , handler_(std::move(handler))
    {
    }

    ~UdevMonitor() override
    {
        delete notifier_;
        if (monitor_ != nullptr)
            udev_monitor_unref(monitor_);
        if (udev_ != nullptr)
            udev_unref(udev_);
    }

    bool start()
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

private:
    void readEvents()
    {
        // The socket is non-blocking: take every event that is waiting.
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            const char* action = udev_device_get_action(device);
            const char* node = udev_device_get_devnode(device);
            const QByteArray actionText(action != nullptr ? action : "");
            const QByteArray nodeText(node != nullptr ? node : "");
            udev_device_unref(device);
            handler_(actionText, nodeText);
        }
    }

    Handler handler_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};
#endif

} // namespace

// One present hidraw node. Taken while it holds an open hidapi handle and the node lock.
class HidapiDevice : public HidDevice {
public:
    explicit HidapiDevice(Entry entry)
        : entry_(std::move(entry))
    {
    }
    ~HidapiDevice() override { close(); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    std::uint16_t vendorId() const override { return entry_.vendorId; }
    std::uint16_t productId() const override { return entry_.productId; }
    QString productName() const override { return entry_.productName; }
    const QByteArray& path() const { return entry_.path; }
    QString devicePath() const override { return QString::fromLocal8Bit(entry_.path); }
    bool taken() const { return handle_ != nullptr; }

    bool open(QString& error)
    {
        int cause = 0;
        const int fd = hidraw::openLocked(entry_.path, error, &cause);
        heldElsewhere = fd < 0 && cause == EWOULDBLOCK;
        if (fd < 0)
            return false;
        hid_device* handle = hid_open_path(entry_.path.constData());
        if (handle == nullptr) {
            error = QStringLiteral("Cannot open %1: %2.").arg(QString::fromLocal8Bit(entry_.path), hidapiErrorText(nullptr));
            closeDescriptor(fd);
            return false;
        }
        handle_ = handle;
        lockFd_ = fd;
        return true;
    }

    void close()
    {
        if (handle_ != nullptr)
            hid_close(handle_);
        handle_ = nullptr;
        if (lockFd_ >= 0)
            closeDescriptor(lockFd_);
        lockFd_ = -1;
    }

    bool writeReport(const Report& report) override
    {
        if (handle_ == nullptr || gone)
            return false;
        // A reply that arrived after its read gave up must not be taken for the answer to this report.
        // The kernel keeps at most 64 reports per reader, so more than that means a device that
        // never stops talking: give up draining rather than hang.
        Report stale{};
        for (int drained = 0; drained < HidapiController::kMaxStaleReports; ++drained) {
            const int n = hid_read_timeout(handle_, stale.data(), stale.size(), 0);
            if (n < 0)
                return false;
            if (n == 0)
                break;
        }
        const int written = hid_write(handle_, report.data(), report.size());
        return written == static_cast<int>(report.size());
    }

    bool readReport(Report& report) override { return readReportWithin(report, HidapiController::kReadTimeoutMs); }

    bool readReportWithin(Report& report, int timeoutMs) override
    {
        if (handle_ == nullptr || gone)
            return false;
        // hidraw puts the report number first; a shorter report leaves the rest zero.
        Report received{};
        const int n = hid_read_timeout(handle_, received.data(), received.size(), timeoutMs);
        if (n <= 0)
            return false;
        report = received;
        return true;
    }

    bool announced = false; // arrival has been emitted
    // Unplugged; lives on only until the deviceUnplug handlers return. Set on the controller's
    // thread while a report may be under way on another.
    std::atomic<bool> gone = false;
    bool heldElsewhere = false; // the last check-out found it locked by another program

private:
    Entry entry_;
    hid_device* handle_ = nullptr;
    int lockFd_ = -1;
};

HidapiController::HidapiController(QObject* parent)
    : HidDeviceController(parent)
{
    if (hid_init() != 0) {
        qWarning("servoprog: hidapi cannot be initialised: %s", qUtf8Printable(hidapiErrorText(nullptr)));
        return;
    }
    hidInitialised_ = true;
    releaseWatch_ = new QTimer(this);
    releaseWatch_->setInterval(kPollIntervalMs);
    connect(releaseWatch_, &QTimer::timeout, this, &HidapiController::watchReleases);
    // Listen first, then enumerate: a device that arrives in between is seen twice and kept once.
    // Without udevd nobody sends on udev's socket, so the monitor would hear nothing.
    if (QFileInfo::exists(QString::fromLatin1(kUdevControl)) && startUdevMonitor())
        startWatch(kWatchIntervalMs, true);
    else
        startWatch(kPollIntervalMs, false);
    rescan(false);
    QTimer::singleShot(0, this, &HidapiController::announceNew);
}

HidapiController::~HidapiController()
{
    devices_.clear();
    if (hidInitialised_ && hid_exit() != 0)
        qWarning("servoprog: hidapi cannot be finalised");
}

bool HidapiController::startUdevMonitor()
{
#ifdef SERVOPROG_HAVE_LIBUDEV
    auto* monitor = new UdevMonitor(this, [this](const QByteArray& action, const QByteArray& node) {
        if (action == "add") {
            rescan(false);
            announceNew();
        } else if (action == "remove") {
            const auto it = std::find_if(devices_.begin(), devices_.end(),
                                         [&](const auto& d) { return !d->gone && d->path() == node; });
            if (it != devices_.end())
                unplug(it->get());
        }
    });
    if (monitor->start())
        return true;
    delete monitor;
#endif
    return false;
}

void HidapiController::startWatch(int intervalMs, bool confirmArrivals)
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, confirmArrivals] {
        rescan(true, confirmArrivals);
        announceNew();
    });
    timer->start(intervalMs);
}

void HidapiController::rescan(bool dropVanished, bool confirmArrivals)
{
    const std::vector<Entry> present = enumerateAll();
    const auto same = [](const HidapiDevice& d, const Entry& e) {
        return d.path() == e.path && d.vendorId() == e.vendorId && d.productId() == e.productId;
    };
    // Search afresh after every unplug, for the same reason as in announceNew.
    while (dropVanished) {
        const auto it = std::find_if(devices_.begin(), devices_.end(), [&](const auto& d) {
            return !d->gone && std::none_of(present.begin(), present.end(), [&](const Entry& e) { return same(*d, e); });
        });
        if (it == devices_.end())
            break;
        unplug(it->get());
    }
    // A node with several top-level collections is listed once per collection: it is added once.
    QByteArrayList waiting;
    for (const Entry& e : present) {
        if (std::any_of(devices_.begin(), devices_.end(), [&](const auto& d) { return !d->gone && same(*d, e); }))
            continue;
        if (confirmArrivals && !unconfirmed_.contains(e.path)) {
            waiting.append(e.path);
            continue;
        }
        devices_.push_back(std::make_unique<HidapiDevice>(e));
    }
    if (confirmArrivals)
        unconfirmed_ = waiting;
}

void HidapiController::announceNew()
{
    // Search afresh after every emit: a handler may run a nested event loop that changes the list.
    for (;;) {
        const auto it = std::find_if(devices_.begin(), devices_.end(),
                                     [](const auto& d) { return !d->announced && !d->gone; });
        if (it == devices_.end())
            return;
        (*it)->announced = true;
        emit arrival(it->get());
    }
}

void HidapiController::watchReleases()
{
    // A device that another program gave up is free for us as if it had just been plugged in.
    bool watching = false;
    for (const auto& d : devices_) {
        if (!d->heldElsewhere || d->gone || d->taken())
            continue;
        if (hidraw::lockIsFree(d->path())) {
            d->heldElsewhere = false;
            d->announced = false;
        } else {
            watching = true;
        }
    }
    if (!watching)
        releaseWatch_->stop();
    announceNew();
}

void HidapiController::unplug(HidapiDevice* device)
{
    device->gone = true;
    emit deviceUnplug(device);
    // The handlers have returned (connections are direct): now the object may go.
    const auto it = std::find_if(devices_.begin(), devices_.end(), [device](const auto& d) { return d.get() == device; });
    if (it != devices_.end())
        devices_.erase(it);
}

HidapiDevice* HidapiController::find(const HidDevice* device) const
{
    const auto it = std::find_if(devices_.begin(), devices_.end(), [device](const auto& d) { return d.get() == device; });
    return it != devices_.end() ? it->get() : nullptr;
}

HidDevice* HidapiController::checkOutById(std::uint16_t vendorId, std::uint16_t productId)
{
    lastError_.clear();
    QString firstError;
    for (const auto& d : devices_) {
        if (d->gone || d->taken() || d->vendorId() != vendorId || d->productId() != productId)
            continue;
        QString error;
        if (d->open(error))
            return d.get();
        if (d->heldElsewhere)
            releaseWatch_->start();
        // Another adapter of the same kind may still be free; report the first failure if none is.
        if (firstError.isEmpty())
            firstError = error;
    }
    lastError_ = firstError;
    return nullptr;
}

HidDevice* HidapiController::checkOut(HidDevice* device)
{
    lastError_.clear();
    HidapiDevice* d = find(device);
    if (d == nullptr || d->gone || d->taken())
        return nullptr;
    if (d->open(lastError_))
        return d;
    if (d->heldElsewhere)
        releaseWatch_->start();
    return nullptr;
}

void HidapiController::checkIn(HidDevice* device)
{
    if (HidapiDevice* d = find(device))
        d->close();
}

namespace hidraw {

QStringList defaultRulesFolders()
{
    return {QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/lib/udev/rules.d"), QStringLiteral("/usr/lib/udev/rules.d")};
}

namespace {

// A rules file that names both of the adapter's ids, whatever the user called it.
bool adapterRuleIn(const QStringList& folders)
{
    const QByteArray vendor = QByteArray::number(kAdapterVendorId, 16).rightJustified(4, '0');
    const QByteArray product = QByteArray::number(kAdapterProductId, 16).rightJustified(4, '0');
    for (const QString& folder : folders) {
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.rules")}, QDir::Files | QDir::Readable);
        for (const QString& name : files) {
            QFile file(QDir(folder).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = file.readAll().toLower();
            if (text.contains(vendor) && text.contains(product))
                return true;
        }
    }
    return false;
}

} // namespace

PermissionFacts permissionFacts(const QByteArray& node, const QStringList& rulesFolders)
{
    PermissionFacts facts;
    facts.ruleInstalled = adapterRuleIn(rulesFolders);

    std::vector<char> buffer(16384);
    passwd account{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &account, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        facts.user = QString::fromLocal8Bit(account.pw_name);
    group accessGroup{};
    group* groupFound = nullptr;
    std::vector<char> groupBuffer(16384);
    if (::getgrnam_r(kAccessGroup, &accessGroup, groupBuffer.data(), groupBuffer.size(), &groupFound) != 0
        || groupFound == nullptr)
        return facts; // no such group: nothing can be in it or own the node
    const gid_t gid = accessGroup.gr_gid;

    struct stat status{};
    facts.ruleApplied = ::stat(node.constData(), &status) == 0 && status.st_gid == gid
        && (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);

    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    facts.processInGroup = ::getegid() == gid || std::find(groups.begin(), groups.end(), gid) != groups.end();

    if (found != nullptr) {
        int members = 64;
        std::vector<gid_t> memberOf(static_cast<std::size_t>(members));
        if (::getgrouplist(account.pw_name, account.pw_gid, memberOf.data(), &members) < 0) {
            memberOf.resize(static_cast<std::size_t>(members));
            ::getgrouplist(account.pw_name, account.pw_gid, memberOf.data(), &members);
        }
        memberOf.resize(static_cast<std::size_t>(std::max(members, 0)));
        facts.accountInGroup = std::find(memberOf.begin(), memberOf.end(), gid) != memberOf.end();
    }
    return facts;
}

QString permissionText(const QByteArray& node, const PermissionFacts& facts)
{
    const QString path = QString::fromLocal8Bit(node);
    const QString group = QString::fromLatin1(kAccessGroup);
    if (!facts.ruleInstalled)
        return QStringLiteral("No permission to open %1: the udev rule for the adapter is not installed. Install "
                              "packaging/linux/70-servoprog.rules as README says, then unplug and replug the adapter.")
            .arg(path);
    if (!facts.ruleApplied)
        return QStringLiteral("No permission to open %1: the udev rule is installed but has not been applied to the "
                              "adapter yet. Unplug and replug the adapter (or run: sudo udevadm trigger).")
            .arg(path);
    if (!facts.accountInGroup)
        return QStringLiteral("No permission to open %1: the udev rule gives the adapter to the group %2, and %3 is not "
                              "in it. Run: sudo usermod -aG %2 %3, then log out and in again.")
            .arg(path, group, facts.user.isEmpty() ? QStringLiteral("$USER") : facts.user);
    if (!facts.processInGroup)
        return QStringLiteral("No permission to open %1: you were added to the group %2 after this session started. "
                              "Log out and in again.")
            .arg(path, group);
    return QStringLiteral("No permission to open %1, although the udev rule is installed and you are in the group %2: "
                          "check the node's access rights (ls -l %1).")
        .arg(path, group);
}

QString openErrorText(const QByteArray& node, int error)
{
    const QString path = QString::fromLocal8Bit(node);
    switch (error) {
    case EACCES:
    case EPERM:
        return permissionText(node, permissionFacts(node));
    case EWOULDBLOCK:
        return QStringLiteral("The adapter at %1 is in use by another program.").arg(path);
    default:
        return QStringLiteral("Cannot open %1: %2.").arg(path, QString::fromStdString(std::generic_category().message(error)));
    }
}

int openLocked(const QByteArray& node, QString& error, int* cause)
{
    const auto fail = [&](int fd) {
        const int code = errno;
        error = openErrorText(node, code);
        if (cause != nullptr)
            *cause = code;
        if (fd >= 0)
            closeDescriptor(fd);
        return -1;
    };
    const int fd = ::open(node.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fail(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(fd);
    return fd;
}

bool lockIsFree(const QByteArray& node)
{
    QString ignored;
    const int fd = openLocked(node, ignored);
    if (fd < 0)
        return false;
    closeDescriptor(fd);
    return true;
}

} // namespace hidraw
