/*
 * Tests the hidapi-backed controller that lists adapters, hands out their devices and reports
 * plugging, along with the hidraw helpers for node locking and permission advice. The hidapi
 * calls, and the libudev calls where that library is present, go through __wrap_ functions. While
 * the global fake points at a FakeHidapi, these enumerate its nodes and serve its report queues;
 * when it is null, enumeration, open and close reach the real library. The HidapiFake fixture
 * installs the fake for each test and backs every node with a real file, so that the controller's
 * node lock is a real one. A pipe can also drive a fake udev monitor. Tests run the Qt event loop
 * through waitFor, bounded by a few poll intervals, so that timer-driven or monitor-driven
 * enumeration can deliver arrival and unplug signals.
 */
#include "link/HidapiController.h"
#include "link/HidrawAccess.h"
#include "link/Protocol.h"
#include "link/ReportExchange.h"
#include "link/ServoIdentity.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <hidapi.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#ifdef SERVOPROG_HAVE_LIBUDEV
#include <libudev.h>
#endif

namespace {

// A stand-in for hidapi, linked in with --wrap: while a test installs it, enumeration lists its nodes
// (plain files, so that the node lock is real) and the device calls work on its queues.
struct FakeNode {
    // info.path points into this buffer, so the node must stay where it is while a list from
    // enumeration is in use.
    QByteArray path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // An empty name is listed as a null product string, as the unnamed keyboard in
    // ReportsEachNodeOnce expects.
    std::wstring productName;
    // Each repeat becomes its own entry in the list, so a node with 2 collections appears twice
    // and the controller must fold the entries into one device.
    int collections = 1; // hidapi lists a node once per top-level collection
};

// State shared between the tests and the wrapped calls; a test fills it, and the wraps read and
// record it.
struct FakeHidapi {
    // What enumeration lists; tests pop, push or replace entries to unplug and replug.
    std::vector<FakeNode> nodes;
    // Storage for the list that enumeration returns, rebuilt on each call, so an earlier list does
    // not survive the next enumeration.
    std::vector<hid_device_info> listed;
    // Reports handed out by reads in first-in, first-out order; when it is empty, a read returns 0
    // as an expired wait.
    std::deque<std::vector<std::uint8_t>> input;
    // The bytes of every write, one entry per call.
    std::vector<std::vector<std::uint8_t>> written;
    // The timeout of every read, including the zero-wait reads that drain stale replies.
    std::vector<int> readTimeouts;
    // Opens minus closes; 0 after a check-in or an unplug shows that the handle was closed.
    int openHandles = 0;
    // When set, a write reports one byte fewer than it was given.
    bool shortWrite = false;
    // udev's monitor, where a test lets the controller have one: the events it will hand out, and
    // a pipe that holds one byte for each of them, so that the controller's socket notifier fires.
    std::deque<std::pair<QByteArray, QByteArray>> udevEvents; // action, node
    // The read end is the fake monitor's fd and the write end takes one byte per event; -1 means
    // no pipe, and the fake udev_new then returns null.
    int udevPipe[2] = {-1, -1};
    // Set once the controller enables receiving on the fake monitor, so a test can check that the
    // controller uses the monitor.
    bool udevListening = false;
};

// Null outside HidapiFake tests.
FakeHidapi* fake = nullptr;
// Only its address matters: every opened device gets this same handle.
int handleToken = 0;

} // namespace

extern "C" {
// With --wrap the linker resolves __real_ names to the library's own functions, so a wrap can
// forward to them.
hid_device_info* __real_hid_enumerate(unsigned short vendorId, unsigned short productId);
void __real_hid_free_enumeration(hid_device_info* list);
hid_device* __real_hid_open_path(const char* path);
void __real_hid_close(hid_device* device);

// Example: nodes with 2 and 1 collections give three linked entries, the first node's path twice;
// no nodes gives a null list, as hidapi returns for none.
hid_device_info* __wrap_hid_enumerate(unsigned short vendorId, unsigned short productId)
{
    if (fake == nullptr)
        return __real_hid_enumerate(vendorId, productId);
    fake->listed.clear();
    for (FakeNode& node : fake->nodes) {
        for (int i = 0; i < node.collections; ++i) {
            hid_device_info info{};
            info.path = node.path.data();
            info.vendor_id = node.vendorId;
            info.product_id = node.productId;
            info.product_string = node.productName.empty() ? nullptr : node.productName.data();
            fake->listed.push_back(info);
        }
    }
    // Links are set only after all entries are pushed, because push_back may move the vector; the
    // last entry keeps the null next from value-initialization.
    for (std::size_t i = 0; i + 1 < fake->listed.size(); ++i)
        fake->listed[i].next = &fake->listed[i + 1];
    return fake->listed.empty() ? nullptr : fake->listed.data();
}

// The fake list is owned by FakeHidapi, so freeing it is a no-op.
void __wrap_hid_free_enumeration(hid_device_info* list)
{
    if (fake == nullptr)
        __real_hid_free_enumeration(list);
}

// The path is ignored; opening only counts the handle.
hid_device* __wrap_hid_open_path(const char* path)
{
    if (fake == nullptr)
        return __real_hid_open_path(path);
    ++fake->openHandles;
    return reinterpret_cast<hid_device*>(&handleToken);
}

void __wrap_hid_close(hid_device* device)
{
    if (fake == nullptr)
        return __real_hid_close(device);
    --fake->openHandles;
}

// Pops the next report and copies at most length bytes, returning the count. Bytes past it in data
// are left as they were; for example, a 5-byte report into 64 bytes returns 5.
int __wrap_hid_read_timeout(hid_device*, unsigned char* data, size_t length, int milliseconds)
{
    fake->readTimeouts.push_back(milliseconds);
    if (fake->input.empty())
        return 0;
    const std::vector<std::uint8_t> report = fake->input.front();
    fake->input.pop_front();
    const std::size_t n = std::min(length, report.size());
    std::copy_n(report.begin(), n, data);
    return static_cast<int>(n);
}

// Records every byte given; a caller that checks for a full-length write sees the short count as a
// failure.
int __wrap_hid_write(hid_device*, const unsigned char* data, size_t length)
{
    fake->written.emplace_back(data, data + length);
    return fake->shortWrite ? static_cast<int>(length) - 1 : static_cast<int>(length);
}

#ifdef SERVOPROG_HAVE_LIBUDEV
// Without udev's monitor the controller enumerates on a timer, which lets a test plug and unplug;
// a test that opens the pipe gets a monitor that hands out its events instead.
struct FakeUdevDevice {
    QByteArray action;
    QByteArray node;
};
// The addresses of these tokens mark the fake udev context and monitor.
int udevToken = 0;
int monitorToken = 0;
// Live fake devices: the accessors answer from the fake for members, and unref removes and deletes
// them.
std::set<const udev_device*> fakeDevices;
bool isFake(const void* object)
{
    return object == &udevToken || object == &monitorToken;
}

struct udev* __real_udev_new();
struct udev* __wrap_udev_new()
{
    if (fake == nullptr)
        return __real_udev_new();
    // A fake context only when a test opened the pipe, so without it the controller gets no udev
    // and falls back to its timer.
    return fake->udevPipe[0] >= 0 ? reinterpret_cast<udev*>(&udevToken) : nullptr;
}

struct udev* __real_udev_unref(struct udev* context);
struct udev* __wrap_udev_unref(struct udev* context)
{
    // The fake context owns nothing, so unref just returns null.
    return isFake(context) ? nullptr : __real_udev_unref(context);
}

struct udev_monitor* __real_udev_monitor_new_from_netlink(struct udev* context, const char* name);
struct udev_monitor* __wrap_udev_monitor_new_from_netlink(struct udev* context, const char* name)
{
    // A monitor asked of the fake context is the fake monitor.
    return isFake(context) ? reinterpret_cast<udev_monitor*>(&monitorToken) : __real_udev_monitor_new_from_netlink(context, name);
}

struct udev_monitor* __real_udev_monitor_unref(struct udev_monitor* monitor);
struct udev_monitor* __wrap_udev_monitor_unref(struct udev_monitor* monitor)
{
    return isFake(monitor) ? nullptr : __real_udev_monitor_unref(monitor);
}

int __real_udev_monitor_filter_add_match_subsystem_devtype(struct udev_monitor* monitor, const char* subsystem, const char* devtype);
int __wrap_udev_monitor_filter_add_match_subsystem_devtype(struct udev_monitor* monitor, const char* subsystem, const char* devtype)
{
    // Filters are accepted and ignored; the fake hands out only the events a test queues.
    return isFake(monitor) ? 0 : __real_udev_monitor_filter_add_match_subsystem_devtype(monitor, subsystem, devtype);
}

int __real_udev_monitor_enable_receiving(struct udev_monitor* monitor);
int __wrap_udev_monitor_enable_receiving(struct udev_monitor* monitor)
{
    if (!isFake(monitor))
        return __real_udev_monitor_enable_receiving(monitor);
    // Records that the controller reached the point of listening.
    fake->udevListening = true;
    return 0;
}

int __real_udev_monitor_get_fd(struct udev_monitor* monitor);
int __wrap_udev_monitor_get_fd(struct udev_monitor* monitor)
{
    // The controller's socket notifier watches the pipe's read end, which has data once per queued
    // event.
    return isFake(monitor) ? fake->udevPipe[0] : __real_udev_monitor_get_fd(monitor);
}

struct udev_device* __real_udev_monitor_receive_device(struct udev_monitor* monitor);
struct udev_device* __wrap_udev_monitor_receive_device(struct udev_monitor* monitor)
{
    if (!isFake(monitor))
        return __real_udev_monitor_receive_device(monitor);
    char byte = 0;
    // The pipe is non-blocking, so with no byte the read fails and null is returned instead of
    // waiting.
    if (::read(fake->udevPipe[0], &byte, 1) != 1 || fake->udevEvents.empty())
        return nullptr;
    const auto [action, node] = fake->udevEvents.front();
    fake->udevEvents.pop_front();
    // Heap-allocated and freed in the unref wrap, which the controller is expected to call for
    // each device it receives.
    auto* device = reinterpret_cast<udev_device*>(new FakeUdevDevice{action, node});
    fakeDevices.insert(device);
    return device;
}

const char* __real_udev_device_get_action(struct udev_device* device);
const char* __wrap_udev_device_get_action(struct udev_device* device)
{
    return fakeDevices.contains(device) ? reinterpret_cast<FakeUdevDevice*>(device)->action.constData()
                                        : __real_udev_device_get_action(device);
}

const char* __real_udev_device_get_devnode(struct udev_device* device);
const char* __wrap_udev_device_get_devnode(struct udev_device* device)
{
    return fakeDevices.contains(device) ? reinterpret_cast<FakeUdevDevice*>(device)->node.constData()
                                        : __real_udev_device_get_devnode(device);
}

struct udev_device* __real_udev_device_unref(struct udev_device* device);
struct udev_device* __wrap_udev_device_unref(struct udev_device* device)
{
    // erase returns 0 for a pointer that is not a fake device, which is then passed to the real
    // unref.
    if (fakeDevices.erase(device) == 0)
        return __real_udev_device_unref(device);
    delete reinterpret_cast<FakeUdevDevice*>(device);
    return nullptr;
}
#endif
}

namespace {

// Kept at namespace scope because QCoreApplication requires argc and argv to stay valid for its
// whole life.
int argc = 1;
char arg0[] = "hid_tests";
char* argv[] = {arg0, nullptr};

// One application object, created on first use and kept until exit; each test calls this before it
// needs signals or the event loop.
QCoreApplication& app()
{
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the event loop until done() holds, for a few polling rounds at most.
bool waitFor(const std::function<bool()>& done)
{
    // Four poll intervals give timer-driven enumeration several chances before the wait gives up.
    const QDeadlineTimer deadline(4 * HidapiController::kPollIntervalMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Checked once more so that a condition met during the last round still counts.
    return done();
}

// Ids that no real device carries.
constexpr std::uint16_t kNoVendor = 0xFFFF;
constexpr std::uint16_t kNoProduct = 0xFFFE;

// Runs against the real hidapi, since no fake is installed.
TEST(HidapiController, LivesThroughTheEventLoopWithoutTheDevice)
{
    app();
    for (int round = 0; round < 2; ++round) { // a second controller after the first has shut hidapi down
        HidapiController controller;
        // Devices present at start are reported once each, whatever else this machine has plugged in.
        std::vector<HidDevice*> arrived;
        QObject::connect(&controller, &HidDeviceController::arrival, [&](HidDevice* d) { arrived.push_back(d); });
        // Start-up arrivals are sent only once the event loop runs, so two passes let them
        // through.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // After sorting, adjacent_find finds any pointer reported twice.
        std::sort(arrived.begin(), arrived.end());
        EXPECT_EQ(std::adjacent_find(arrived.begin(), arrived.end()), arrived.end());

        // Ids that no device has give null and leave lastError empty: absence is not an error.
        EXPECT_EQ(controller.checkOutById(kNoVendor, kNoProduct), nullptr);
        EXPECT_TRUE(controller.lastError().isEmpty());
        controller.checkIn(nullptr); // a handle the controller never gave out is ignored
    }
}

// The lock is taken by hidraw::openLocked on a plain file named like a hidraw node.
TEST(HidapiController, NodeLockExcludesASecondHolderUntilReleased)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray node = dir.filePath(QStringLiteral("hidraw7")).toLocal8Bit();
    {
        QFile file(QString::fromLocal8Bit(node));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString error;
    // A descriptor of 0 or more is open and holds the lock.
    const int first = hidraw::openLocked(node, error);
    ASSERT_GE(first, 0) << error.toStdString();

    // flock belongs to the open file description, so a second open in this process stands in for a second instance.
    EXPECT_EQ(hidraw::openLocked(node, error), -1);
    EXPECT_EQ(error, QStringLiteral("The adapter at %1 is in use by another program.").arg(QString::fromLocal8Bit(node)));

    // Closing the descriptor releases the lock, so the next open must succeed with no error.
    ASSERT_EQ(::close(first), 0);
    error.clear();
    const int second = hidraw::openLocked(node, error);
    EXPECT_GE(second, 0);
    EXPECT_TRUE(error.isEmpty());
    if (second >= 0)
        ::close(second);
}

// The missing-node text includes the system's message for ENOENT.
TEST(HidapiController, OpenFailuresNameTheNodeAndTheCause)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray missing = dir.filePath(QStringLiteral("hidraw9")).toLocal8Bit();
    QString error;
    EXPECT_EQ(hidraw::openLocked(missing, error), -1);
    EXPECT_EQ(error, QStringLiteral("Cannot open %1: No such file or directory.").arg(QString::fromLocal8Bit(missing)));

    // Root opens anything, so the permission failure is checked through its mapping.
    EXPECT_EQ(hidraw::openErrorText("/dev/hidraw3", EACCES), hidraw::permissionText("/dev/hidraw3", hidraw::permissionFacts("/dev/hidraw3")));
    // EPERM is mapped to the same advice as EACCES.
    EXPECT_EQ(hidraw::openErrorText("/dev/hidraw3", EPERM), hidraw::openErrorText("/dev/hidraw3", EACCES));
}

// Each case sets the facts differently; every text must start with the shared prefix and contain
// the advice for that case.
TEST(HidapiController, PermissionAdviceFollowsWhatIsMissing)
{
    struct Case {
        hidraw::PermissionFacts facts;
        const char* advice;
    };
    const Case cases[] = {
        {{false, false, true, true, QStringLiteral("ann")}, "the udev rule for the adapter is not installed. Install packaging/linux/70-servoprog.rules"},
        {{true, false, true, true, QStringLiteral("ann")}, "has not been applied to the adapter yet. Unplug and replug"},
        {{true, true, false, false, QStringLiteral("ann")}, "and ann is not in it. Run: sudo usermod -aG plugdev ann, then log out and in again."},
        {{true, true, true, false, QStringLiteral("ann")}, "you were added to the group plugdev after this session started. Log out and in again."},
        {{true, true, true, true, QStringLiteral("ann")}, "although the udev rule is installed and you are in the group plugdev"},
    };
    for (const Case& c : cases) {
        const QString text = hidraw::permissionText("/dev/hidraw3", c.facts);
        EXPECT_TRUE(text.startsWith(QStringLiteral("No permission to open /dev/hidraw3"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.advice))) << text.toStdString();
    }
}

// permissionFacts is given the folders to search; the one that does not exist must simply be
// skipped.
TEST(HidapiController, RuleIsFoundByTheAdaptersIdsInAnyRulesFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("etc"));
    QDir(dir.path()).mkpath(QStringLiteral("lib"));
    const QStringList folders{dir.filePath(QStringLiteral("etc")), dir.filePath(QStringLiteral("lib")),
                              dir.filePath(QStringLiteral("missing"))};
    // An ASSERT inside this lambda ends only the lambda, not the test.
    const auto write = [&](const QString& path, const QByteArray& text) {
        QFile file(dir.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // A .rules file for other ids does not count.
    write(QStringLiteral("etc/60-other.rules"), "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"0471\", ATTRS{idProduct}==\"0001\"\n");
    // The right ids in a file without the .rules suffix do not count.
    write(QStringLiteral("lib/servo.txt"), "KERNELS==\"0003:0471:13AA.*\"\n");
    EXPECT_FALSE(hidraw::permissionFacts("/dev/null", folders).ruleInstalled);
    // A .rules file with the right KERNELS ids, in the second folder, is enough.
    write(QStringLiteral("lib/99-my-adapter.rules"), "KERNELS==\"0003:0471:13AA.*\", MODE=\"0666\"\n");
    EXPECT_TRUE(hidraw::permissionFacts("/dev/null", folders).ruleInstalled);
}

class HidapiFake : public ::testing::Test {
protected:
    // Installs the fake before any controller exists, so that the controller's first enumeration
    // already sees it.
    void SetUp() override
    {
        app();
        ASSERT_TRUE(dir_.isValid());
        fake = &hidapi;
    }
    void TearDown() override
    {
        // Uninstalled first, so any later udev call forwards to the real library rather than to a
        // closed pipe.
        fake = nullptr;
        closeUdevPipe();
    }

    // Lets the next controller believe that udevd runs and have a monitor of the test's own (the
    // monitor of a controller before it must be gone); returns the path that tells it that udevd runs.
    QString listenToUdev()
    {
        // A pipe left from an earlier controller in the same test is closed, and its events and
        // flag are reset.
        closeUdevPipe();
        hidapi.udevEvents.clear();
        hidapi.udevListening = false;
        // Non-blocking so that a receive on an empty pipe returns at once.
        EXPECT_EQ(::pipe2(hidapi.udevPipe, O_NONBLOCK | O_CLOEXEC), 0);
        // The file only has to exist; its path is what the controller is given.
        const QString control = dir_.filePath(QStringLiteral("control"));
        QFile file(control);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return control;
    }

    // The event is queued before its byte is written, so when the notifier fires, the receive
    // finds both.
    void udevEvent(const QByteArray& action, const QByteArray& node)
    {
        hidapi.udevEvents.emplace_back(action, node);
        ASSERT_EQ(::write(hidapi.udevPipe[1], "e", 1), 1);
    }

    // Adds a node backed by a file of its own.
    QByteArray addNode(std::uint16_t vendorId, std::uint16_t productId, std::wstring name, int collections = 1)
    {
        const QString path = dir_.filePath(QStringLiteral("hidraw%1").arg(hidapi.nodes.size()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        hidapi.nodes.push_back({path.toLocal8Bit(), vendorId, productId, std::move(name), collections});
        return hidapi.nodes.back().path;
    }

    // The instance that fake points at during a test.
    FakeHidapi hidapi;

private:
    void closeUdevPipe()
    {
        for (int& fd : hidapi.udevPipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

    QTemporaryDir dir_;
};

// The adapter has 2 collections but must arrive once, in enumeration order before the keyboard.
TEST_F(HidapiFake, ReportsEachNodeOnceAndHandsOutThatObject)
{
    addNode(kAdapterVendorId, kAdapterProductId, L"USB Servo Programmer 1.2", 2);
    addNode(0x046D, 0xC31C, L"");
    HidapiController controller;
    std::vector<HidDevice*> arrived;
    QObject::connect(&controller, &HidDeviceController::arrival, [&](HidDevice* d) { arrived.push_back(d); });
    // Arrivals are queued, not sent from the constructor.
    EXPECT_TRUE(arrived.empty()); // not before the event loop runs
    QCoreApplication::processEvents();
    ASSERT_EQ(arrived.size(), 2U);
    EXPECT_EQ(arrived[0]->vendorId(), kAdapterVendorId);
    EXPECT_EQ(arrived[0]->productId(), kAdapterProductId);
    EXPECT_EQ(arrived[0]->productName(), QStringLiteral("USB Servo Programmer 1.2"));
    EXPECT_TRUE(arrived[1]->productName().isEmpty());

    // Checking out returns the very object that was announced and opens one handle.
    EXPECT_EQ(controller.checkOutById(kAdapterVendorId, kAdapterProductId), arrived[0]);
    EXPECT_EQ(hidapi.openHandles, 1);
    EXPECT_EQ(controller.checkOutById(kAdapterVendorId, kAdapterProductId), nullptr); // taken: none left
    EXPECT_TRUE(controller.lastError().isEmpty());

    // Given back, it is free again but not announced anew.
    controller.checkIn(arrived[0]);
    EXPECT_EQ(hidapi.openHandles, 0);
    Report report{};
    // After check-in the device is closed, so a read fails.
    EXPECT_FALSE(arrived[0]->readReport(report));
    // Giving the device back must not trigger a fresh arrival.
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived.size(), 2U);
    EXPECT_EQ(controller.checkOutById(kAdapterVendorId, kAdapterProductId), arrived[0]);
}

// The first node is locked as another program would lock it, so a checkout skips to the second
// node.
TEST_F(HidapiFake, AdapterLockedByAnotherProgramIsSkippedOrNamed)
{
    const QByteArray first = addNode(kAdapterVendorId, kAdapterProductId, L"first");
    addNode(kAdapterVendorId, kAdapterProductId, L"second");
    QString error;
    const int otherInstance = hidraw::openLocked(first, error);
    ASSERT_GE(otherInstance, 0);
    HidapiController controller;

    HidDevice* taken = controller.checkOutById(kAdapterVendorId, kAdapterProductId);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->productName(), QStringLiteral("second"));
    // With the second node taken and the first locked, nothing is left, and lastError carries the
    // lock text for the first node.
    EXPECT_EQ(controller.checkOutById(kAdapterVendorId, kAdapterProductId), nullptr);
    EXPECT_EQ(controller.lastError(), hidraw::openErrorText(first, EWOULDBLOCK));
    // Only the second node holds an open handle.
    EXPECT_EQ(hidapi.openHandles, 1);

    ASSERT_EQ(::close(otherInstance), 0);
    ASSERT_NE(controller.checkOutById(kAdapterVendorId, kAdapterProductId), nullptr);
    EXPECT_TRUE(controller.lastError().isEmpty());
}

// The arrival handler tries to check out at once; while the lock is held elsewhere, that fails and
// sets lastError.
TEST_F(HidapiFake, AdapterReleasedByAnotherProgramArrivesAgain)
{
    const QByteArray node = addNode(kAdapterVendorId, kAdapterProductId, L"adapter");
    QString error;
    const int otherInstance = hidraw::openLocked(node, error);
    ASSERT_GE(otherInstance, 0);
    HidapiController controller;
    std::vector<HidDevice*> arrived;
    QObject::connect(&controller, &HidDeviceController::arrival, [&](HidDevice* d) {
        arrived.push_back(d);
        controller.checkOutById(kAdapterVendorId, kAdapterProductId);
    });
    ASSERT_TRUE(waitFor([&] { return arrived.size() == 1; }));
    EXPECT_EQ(controller.lastError(), hidraw::openErrorText(node, EWOULDBLOCK));
    // Waits the full deadline so several polls run, to show that no repeat arrival comes while the
    // lock is held.
    waitFor([] { return false; });
    EXPECT_EQ(arrived.size(), 1U); // still held: not announced again

    ASSERT_EQ(::close(otherInstance), 0);
    // Once the lock is released, the same object is announced again and the handler's checkout
    // succeeds.
    ASSERT_TRUE(waitFor([&] { return arrived.size() == 2; }));
    EXPECT_EQ(arrived[1], arrived[0]);
    EXPECT_TRUE(controller.lastError().isEmpty());
    EXPECT_EQ(hidapi.openHandles, 1);

    // Given back by this program, it stays quiet.
    controller.checkIn(arrived[1]);
    waitFor([] { return false; });
    EXPECT_EQ(arrived.size(), 2U);
}

TEST_F(HidapiFake, WriteDrainsLateRepliesAndReadFillsTheReport)
{
    addNode(kAdapterVendorId, kAdapterProductId, L"adapter");
    HidapiController controller;
    HidDevice* adapter = controller.checkOutById(kAdapterVendorId, kAdapterProductId);
    ASSERT_NE(adapter, nullptr);

    // Two stale replies are queued; writing must drain both before it sends.
    hidapi.input = {std::vector<std::uint8_t>(64, 0x11), std::vector<std::uint8_t>(64, 0x22)};
    Report out{};
    out[0] = 4;
    out[1] = 145;
    out[63] = 0x7F;
    // The written bytes must be exactly the 64 bytes of the report.
    ASSERT_TRUE(adapter->writeReport(out));
    EXPECT_TRUE(hidapi.input.empty());
    ASSERT_EQ(hidapi.written.size(), 1U);
    EXPECT_EQ(hidapi.written[0], std::vector<std::uint8_t>(out.begin(), out.end()));

    hidapi.input = {{1, 2, 3, 4, 5}};
    Report in;
    in.fill(0xEE);
    ASSERT_TRUE(adapter->readReport(in));
    // The rest of the report reads as zero, while the fake leaves those bytes untouched, so the
    // zeros come from the device's read.
    const Report expected{1, 2, 3, 4, 5};
    EXPECT_EQ(in, expected);
    EXPECT_EQ(hidapi.readTimeouts.back(), HidapiController::kReadTimeoutMs);

    // With the queue empty, the read fails and leaves the report as it was.
    EXPECT_FALSE(adapter->readReport(in)); // the wait expires
    EXPECT_EQ(in, expected);
    hidapi.shortWrite = true;
    // The write reports 63 of 64 bytes, which must count as a failure.
    EXPECT_FALSE(adapter->writeReport(out));
}

TEST_F(HidapiFake, QuickExchangesWaitBrieflyAndBootloaderRepliesLong)
{
    addNode(kAdapterVendorId, kAdapterProductId, L"adapter");
    HidapiController controller;
    // A ReportExchange with a callback that does nothing, attached and marked ready so its calls
    // reach the device.
    ReportExchange exchange([](int) {});
    HidDevice* adapter = controller.checkOutById(kAdapterVendorId, kAdapterProductId);
    ASSERT_NE(adapter, nullptr);
    exchange.attach(*adapter);
    exchange.setReady(true);

    std::array<std::uint8_t, 95> block{};
    Report request{};
    Report reply{};
    struct Case {
        const char* exchange;
        std::function<void()> run;
        int waitMs;
    };
    // Each case names the wait its exchange must use: quick commands use the short bound,
    // bootloader replies the long one, and a bare read uses the device's own bound.
    const Case cases[] = {
        {"poll identity", [&] { ExchangePollIdentity(*adapter, request, reply); }, proto::kQuickReplyMs},
        {"block read", [&] { exchange.readBlock(proto::kCmdReadBlock, 0, block); }, proto::kQuickReplyMs},
        {"block write", [&] { exchange.writeBlock(proto::kCmdWriteBlock, 0, block); }, proto::kQuickReplyMs},
        {"mode", [&] { exchange.setAdapterMode(proto::kModeServo); }, proto::kQuickReplyMs},
        {"bootloader reply", [&] { exchange.readBootReply(std::span(block.data(), 1)); }, proto::kBootReplyMs},
        {"leave", [&] { exchange.leaveBootloader(); }, proto::kBootReplyMs},
        {"device's own bound", [&] { adapter->readReport(reply); }, HidapiController::kReadTimeoutMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exchange);
        // No reply comes: the exchange gives up after the wait it chose.
        hidapi.input.clear();
        hidapi.readTimeouts.clear();
        c.run();
        std::vector<int> waits;
        std::copy_if(hidapi.readTimeouts.begin(), hidapi.readTimeouts.end(), std::back_inserter(waits),
                     [](int ms) { return ms != 0; }); // the drain before each write looks without waiting
        ASSERT_FALSE(waits.empty());
        // Every waiting read of the exchange uses the same bound, not just the first.
        EXPECT_EQ(waits, std::vector<int>(waits.size(), c.waitMs));
    }
}

TEST_F(HidapiFake, UnpluggedDeviceLivesThroughItsHandlersAndReturnsAsNew)
{
    // The keyboard is added first so that the adapter is the second arrival.
    addNode(0x046D, 0xC31C, L"keyboard");
    const QByteArray node = addNode(kAdapterVendorId, kAdapterProductId, L"adapter");
    HidapiController controller;
    std::vector<HidDevice*> arrived;
    std::vector<QString> unplugged;
    bool giveBack = true;
    QObject::connect(&controller, &HidDeviceController::arrival, [&](HidDevice* d) { arrived.push_back(d); });
    QObject::connect(&controller, &HidDeviceController::deviceUnplug, [&](HidDevice* d) {
        unplugged.push_back(d->productName()); // still a live object here
        // Checking the device in from inside the unplug handler must be allowed.
        if (giveBack)
            controller.checkIn(d);
    });
    ASSERT_TRUE(waitFor([&] { return arrived.size() == 2; }));
    ASSERT_EQ(controller.checkOutById(kAdapterVendorId, kAdapterProductId), arrived[1]);

    // Dropping the adapter from enumeration unplugs it at the next poll.
    hidapi.nodes.pop_back();
    ASSERT_TRUE(waitFor([&] { return !unplugged.empty(); }));
    EXPECT_EQ(unplugged, std::vector<QString>{QStringLiteral("adapter")});
    // The handler's check-in closed the handle.
    EXPECT_EQ(hidapi.openHandles, 0);
    // Nothing is left to check out, and the controller does not treat this as an error.
    EXPECT_EQ(controller.checkOutById(kAdapterVendorId, kAdapterProductId), nullptr);
    EXPECT_TRUE(controller.lastError().isEmpty());

    // Plugged in again on the same node it is a new arrival; unplugged while still taken, it is released all the same.
    hidapi.nodes.push_back({node, kAdapterVendorId, kAdapterProductId, L"adapter"});
    ASSERT_TRUE(waitFor([&] { return arrived.size() == 3; }));
    ASSERT_EQ(controller.checkOutById(kAdapterVendorId, kAdapterProductId), arrived[2]);
    // Now the handler keeps the device, so the controller must release it on its own when it is
    // unplugged.
    giveBack = false;
    hidapi.nodes.pop_back();
    ASSERT_TRUE(waitFor([&] { return unplugged.size() == 2; }));
    EXPECT_EQ(hidapi.openHandles, 0);
    // The node lock is free again after the unplug.
    QString error;
    const int fd = hidraw::openLocked(node, error);
    EXPECT_GE(fd, 0) << error.toStdString();
    if (fd >= 0)
        ::close(fd);
}

#ifdef SERVOPROG_HAVE_LIBUDEV
// An adapter replugged while a program holds it: the kernel names the new node anew (the old one
// is still open) or, once the old is let go, the same; udevd may tell of the new node first.
TEST_F(HidapiFake, ReplugIsOfferedToTheHolderWhateverOrderUdevTellsItIn)
{
    // Whether the new adapter takes the old node's name, and whether udev reports the add before
    // the remove.
    struct Case {
        const char* order;
        bool sameNode;
        bool addFirst;
    };
    const Case cases[] = {
        {"removal, then arrival on another node", false, false},
        {"arrival on another node, then removal", false, true},
        {"removal, then arrival on the same node", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        hidapi.nodes.clear();
        const QByteArray old = addNode(kAdapterVendorId, kAdapterProductId, L"old");
        // The second argument is the control path, so this controller uses the fake monitor
        // instead of its timer.
        HidapiController controller(nullptr, listenToUdev());
        ASSERT_TRUE(hidapi.udevListening);
        QStringList told;
        HidDevice* held = nullptr;
        // The handler checks out only while nothing is held, so it takes the new adapter once the
        // old one is given back.
        QObject::connect(&controller, &HidDeviceController::arrival, [&](HidDevice* d) {
            told << QStringLiteral("arrival ") + d->productName();
            if (held == nullptr)
                held = controller.checkOutById(kAdapterVendorId, kAdapterProductId);
        });
        QObject::connect(&controller, &HidDeviceController::deviceUnplug, [&](HidDevice* d) {
            told << QStringLiteral("unplug ") + d->productName();
            // Only the held device is checked in; held is then cleared so that the next arrival is
            // taken.
            if (d == held) {
                controller.checkIn(d);
                held = nullptr;
            }
        });
        ASSERT_TRUE(waitFor([&] { return held != nullptr; }));

        QByteArray successor = old;
        if (c.sameNode) {
            // The same node now lists the new adapter in place of the old one.
            hidapi.nodes.back() = {old, kAdapterVendorId, kAdapterProductId, L"new"};
        } else {
            // The new adapter takes the next node name, and the old node leaves enumeration.
            successor = addNode(kAdapterVendorId, kAdapterProductId, L"new");
            hidapi.nodes.erase(hidapi.nodes.begin());
        }
        // Events are queued in the case's order; each writes one pipe byte.
        if (c.addFirst)
            udevEvent("add", successor);
        udevEvent("remove", old);
        if (!c.addFirst)
            udevEvent("add", successor);

        ASSERT_TRUE(waitFor([&] { return held != nullptr && held->productName() == QStringLiteral("new"); }))
            << told.join(QStringLiteral(", ")).toStdString();
        // Whatever the order, the notices must be exactly: old arrives, old unplugs, new arrives.
        EXPECT_EQ(told, QStringList({QStringLiteral("arrival old"), QStringLiteral("unplug old"), QStringLiteral("arrival new")}));
        // Only the new adapter's handle stays open.
        EXPECT_EQ(hidapi.openHandles, 1);
    }
}
#endif

} // namespace
