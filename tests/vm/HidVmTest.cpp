// Runs inside the test machine (scripts/test-hid-vm), as root, with /dev/uhid: the real
// HidapiController against the virtual adapter through the kernel's hidraw and udev.

#include "app/Unit1.h"
#include "cipher/XAes.h"
#include "common/StatusLines.h"
#include "firmware/Update.h"
#include "link/HidapiController.h"
#include "link/HidrawAccess.h"
#include "link/Protocol.h"
#include "link/ReportExchange.h"
#include "link/ServoIdentity.h"
#include "sim/SimAdapter.h"
#include "sim/SimController.h"
#include "sim/SimServoFile.h"
#include "tests/support/KillRuns.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kVirtualAdapter = QStringLiteral(SERVOPROG_VIRTUAL_ADAPTER);
const QString kCli = QStringLiteral(SERVOPROG_CLI);
const QString kDemoPackage = QStringLiteral(SERVOPROG_DEMO_PACKAGE);
const QString kRuleFile = QStringLiteral(SERVOPROG_UDEV_RULE);
const QString kInstalledRule = QStringLiteral("/etc/udev/rules.d/70-servoprog.rules");

// Accounts that the guest script makes: one in the access group, one not.
constexpr uid_t kMemberUid = 4601;
constexpr uid_t kOtherUid = 4602;

// Long enough for a TCG machine; far shorter than a hang.
constexpr int kEventWaitMs = 30000;

bool waitFor(const std::function<bool()>& done, int ms = kEventWaitMs)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

void runEventsFor(int ms)
{
    waitFor([] { return false; }, ms);
}

// The hidraw node of the virtual adapter, found through sysfs; empty while there is none.
QByteArray adapterNode()
{
    const QDir classDir(QStringLiteral("/sys/class/hidraw"));
    for (const QString& name : classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile uevent(classDir.filePath(name + QStringLiteral("/device/uevent")));
        if (uevent.open(QIODevice::ReadOnly) && uevent.readAll().contains("HID_ID=0003:00000471:000013AA"))
            return "/dev/" + name.toLocal8Bit();
    }
    return {};
}

// What a controller told, in order, as the window would see it.
struct Recorder {
    explicit Recorder(HidapiController& controller, bool checkOutOnArrival = true)
        : controller(controller)
    {
        QObject::connect(&controller, &HidDeviceController::arrival, [this, checkOutOnArrival](HidDevice* d) {
            if (!IsAdapter(*d))
                return;
            ++arrivals;
            if (checkOutOnArrival && held == nullptr) {
                held = this->controller.checkOutById(kAdapterVendorId, kAdapterProductId);
                error = this->controller.lastError();
            }
        });
        QObject::connect(&controller, &HidDeviceController::deviceUnplug, [this](HidDevice* d) {
            if (!IsAdapter(*d))
                return;
            unpluggedNames.push_back(d->productName()); // the object is alive until the handlers return
            if (d == held) {
                this->controller.checkIn(d);
                held = nullptr;
            }
        });
    }

    HidapiController& controller;
    int arrivals = 0;
    HidDevice* held = nullptr;
    QString error;
    QStringList unpluggedNames;
};

// The update's questions answered as a user who says yes to everything would.
class Host : public firmware::UpdateHost {
public:
    void addLine(const QString& line) override { lines.push_back(line); }
    void replaceLastLine(const QString& line) override
    {
        if (!lines.isEmpty())
            lines.back() = line;
    }
    void repaintLog() override {}
    QString choosePackage() override { return kDemoPackage; }
    bool confirm(const QString&) override { return true; }
    bool stopRequested() override { return false; }
    void runRead() override {}
    firmware::KnownServo knownServo() const override { return {}; }

    QStringList lines;
};

// One firmware update of the demo package, as UPF runs it on a servo the poll has not identified.
QStringList updateFirmware(ReportExchange& exchange)
{
    firmware::FirmwareUpdate update;
    TXAes xs1;
    Host host;
    const QString closing = lines::UpdateClosing(update.run(exchange, xs1, host).end);
    if (!closing.isEmpty())
        host.addLine(closing);
    return host.lines;
}

// What the simulator's flash holds after the same update on its own.
std::vector<std::uint8_t> expectedFlash()
{
    SimAdapter sim(kAdapterVendorId, kAdapterProductId, QString::fromLatin1(kSimAdapterProductName));
    sim.servo = SimServo::family850();
    sim.mode = proto::kModeServo;
    ReportExchange exchange([](int) {});
    exchange.attach(sim);
    exchange.setReady(true);
    const QStringList lines = updateFirmware(exchange);
    EXPECT_EQ(lines.value(lines.size() - 1), lines::kUpdateDone);
    return sim.servo->flash;
}

class VirtualAdapter : public ::testing::Test {
protected:
    void TearDown() override
    {
        unplug();
        for (QProcess* p : {&adapter_, &program_}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    void plugIn(QStringList arguments = {})
    {
        arguments << QStringLiteral("--dump") << dumpFile();
        adapter_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        adapter_.start(kVirtualAdapter, arguments);
        ASSERT_TRUE(adapter_.waitForStarted(5000));
    }

    // Stops the virtual adapter (SIGTERM): the device goes and the dump is written.
    void unplug()
    {
        if (adapter_.state() == QProcess::NotRunning)
            return;
        adapter_.terminate();
        EXPECT_TRUE(adapter_.waitForFinished(kEventWaitMs));
        EXPECT_EQ(adapter_.exitCode(), 0);
    }

    // Arrival and removal of the virtual adapter as the real controller reports them.
    void expectArrivalAndRemovalSeen()
    {
        HidapiController controller;
        Recorder seen(controller);
        plugIn();
        ASSERT_TRUE(waitFor([&] { return seen.held != nullptr; })) << seen.error.toStdString();
        unplug();
        ASSERT_TRUE(waitFor([&] { return !seen.unpluggedNames.isEmpty(); }));
        EXPECT_EQ(seen.held, nullptr);
    }

    QString dumpFile() const { return dir_.filePath(QStringLiteral("servo.dump")); }

    // The servo's parameter memory and flash as the running virtual adapter holds them.
    std::pair<QByteArray, QByteArray> dumpNow()
    {
        QFile::remove(dumpFile());
        ::kill(static_cast<pid_t>(adapter_.processId()), SIGUSR1);
        EXPECT_TRUE(waitFor([&] { return QFile::exists(dumpFile()); }));
        return readDump();
    }

    std::pair<QByteArray, QByteArray> readDump() const
    {
        QFile file(dumpFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        EXPECT_EQ(all.size(), SimServo::kBlockSize + static_cast<int>(SimServo::kFlashSize));
        return {all.left(SimServo::kBlockSize), all.mid(SimServo::kBlockSize)};
    }

    // The checked-out adapter made ready for work, as the window's connection does it.
    static void prepare(ReportExchange& exchange, HidDevice* adapter)
    {
        exchange.attach(*adapter);
        ASSERT_EQ(PrepareAdapterMode(exchange), Preparation::Switched);
        exchange.setReady(true);
    }

    QProcess adapter_;
    QProcess program_;
    QTemporaryDir dir_;
};

template <std::size_t N>
QByteArray bytes(const std::array<std::uint8_t, N>& a)
{
    return QByteArray(reinterpret_cast<const char*>(a.data()), static_cast<qsizetype>(N));
}

QByteArray bytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

TEST_F(VirtualAdapter, ArrivesThroughUdevAnswersWithNumberedReportsAndUnplugs)
{
    HidapiController controller;
    Recorder seen(controller);
    runEventsFor(200);
    ASSERT_EQ(seen.arrivals, 0);

    QElapsedTimer clock;
    clock.start();
    plugIn();
    ASSERT_TRUE(waitFor([&] { return seen.held != nullptr; })) << seen.error.toStdString();
    std::printf("arrival %lld ms after the virtual adapter started\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(seen.arrivals, 1);
    EXPECT_EQ(seen.held->productName(), QString::fromLatin1(kSimAdapterProductName));
    // A virtual adapter has no USB port: it is named after its HID device under uhid.
    EXPECT_TRUE(seen.held->stableName().startsWith(QLatin1String("uhid-0003:0471:13AA.")))
        << seen.held->stableName().toStdString() << " for " << seen.held->devicePath().toStdString();

    // hidraw hands the input report over whole, its number first.
    Report out{};
    out[0] = proto::kOutReportId;
    out[1] = proto::kCmdAdapterState;
    out[4] = 32;
    ASSERT_TRUE(seen.held->writeReport(out));
    Report in{};
    ASSERT_TRUE(seen.held->readReport(in));
    EXPECT_EQ(in[0], 1);
    EXPECT_EQ(in[proto::kStatusByte], 1);
    EXPECT_EQ(in[proto::kPayload], proto::kModeIdle);
    EXPECT_EQ(in[proto::kPayload + 31], 0x40 + 31);

    // A read after the device went fails rather than waiting out its time.
    unplug();
    clock.restart();
    EXPECT_FALSE(seen.held->readReport(in));
    EXPECT_LT(clock.elapsed(), HidapiController::kReadTimeoutMs);
    EXPECT_FALSE(seen.held->writeReport(out));

    ASSERT_TRUE(waitFor([&] { return !seen.unpluggedNames.isEmpty(); }));
    EXPECT_EQ(seen.unpluggedNames, QStringList{QString::fromLatin1(kSimAdapterProductName)});
    EXPECT_EQ(seen.held, nullptr);
}

TEST_F(VirtualAdapter, ReadWriteDefaultAndUpdateReachTheServo)
{
    const std::vector<std::uint8_t> flash = expectedFlash();
    HidapiController controller;
    Recorder seen(controller);
    plugIn();
    ASSERT_TRUE(waitFor([&] { return seen.held != nullptr; })) << seen.error.toStdString();
    ReportExchange exchange;
    ASSERT_NO_FATAL_FAILURE(prepare(exchange, seen.held));

    const SimServo factory = SimServo::family850();
    std::array<std::uint8_t, SimServo::kBlockSize> block{};
    ASSERT_TRUE(exchange.readBlock(proto::kCmdReadBlock, 0, block));
    EXPECT_EQ(block, factory.memory);

    block[4] = 100;  // travel
    block[94] = 0x5A; // the last byte, in the second chunk
    ASSERT_TRUE(exchange.writeBlock(proto::kCmdWriteBlock, 0, block));
    EXPECT_EQ(dumpNow().first, bytes(block));

    std::uint8_t done = 0;
    ASSERT_TRUE(exchange.readBlock(proto::kCmdRestoreDefaults, 0, std::span(&done, 1)));
    EXPECT_EQ(done, proto::kDefaultsDone);

    const QStringList lines = updateFirmware(exchange);
    EXPECT_EQ(lines.value(lines.size() - 1), lines::kUpdateDone) << lines.join(QLatin1Char('\n')).toStdString();

    unplug();
    const auto [memory, flashNow] = readDump();
    EXPECT_EQ(memory, bytes(factory.factory));
    EXPECT_EQ(flashNow, bytes(flash));
    EXPECT_NE(flashNow, bytes(factory.flash));
}

// The kill test of tests/cli on the real controller: servoprog-cli finds the virtual adapter
// through hidraw, and the adapter, slowed, keeps its servo in the lane's file. A few kills, late
// in each run, since every run costs seconds here; the simulator's run makes hundreds.
TEST_F(VirtualAdapter, KilledCommandsLeaveTheServoAndTheHistoryInAgreement)
{
    constexpr int kKills = 8;
    constexpr std::uint32_t kSeed = 20261226;
    KillLane lane(kCli, kDemoPackage, {});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kServoFileVariable), lane.servoFile());
    environment.insert(QLatin1String(kServoReplyVariable), QStringLiteral("3"));
    environment.insert(QLatin1String(kBootReplyVariable), QStringLiteral("0"));
    adapter_.setProcessEnvironment(environment);
    plugIn();
    ASSERT_TRUE(waitFor([] { return !adapterNode().isEmpty(); }));
    lane.setSettle([this] { dumpNow(); });
    lane.setEarliestKill(0.5);
    EXPECT_GE(lane.killRuns(kKills, kSeed).kills, kKills);
}

TEST_F(VirtualAdapter, UnpluggedDuringReadFailsAtOnceAndIsTakenAgain)
{
    HidapiController controller;
    Recorder seen(controller);
    // Gone on the second chunk of the block read, back half a second later.
    plugIn({QStringLiteral("--fault"), QStringLiteral("unplug@2:205"), QStringLiteral("--replug-after"), QStringLiteral("500")});
    ASSERT_TRUE(waitFor([&] { return seen.held != nullptr; })) << seen.error.toStdString();
    ReportExchange exchange;
    ASSERT_NO_FATAL_FAILURE(prepare(exchange, seen.held));

    std::array<std::uint8_t, SimServo::kBlockSize> block{};
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(exchange.readBlock(proto::kCmdReadBlock, 0, block));
    EXPECT_LT(clock.elapsed(), HidapiController::kReadTimeoutMs);

    ASSERT_TRUE(waitFor([&] { return seen.unpluggedNames.size() == 1 && seen.held != nullptr; }));
    EXPECT_EQ(seen.arrivals, 2);
    ASSERT_NO_FATAL_FAILURE(prepare(exchange, seen.held));
    ASSERT_TRUE(exchange.readBlock(proto::kCmdReadBlock, 0, block));
    EXPECT_EQ(block, SimServo::family850().memory);
}

TEST_F(VirtualAdapter, UnpluggedDuringUpdateSaysSoAndTheNextUpdateSucceeds)
{
    const std::vector<std::uint8_t> flash = expectedFlash();
    HidapiController controller;
    Recorder seen(controller);
    plugIn({QStringLiteral("--fault"), QStringLiteral("unplug@12:130"), QStringLiteral("--replug-after"), QStringLiteral("500")});
    ASSERT_TRUE(waitFor([&] { return seen.held != nullptr; })) << seen.error.toStdString();
    ReportExchange exchange;
    ASSERT_NO_FATAL_FAILURE(prepare(exchange, seen.held));

    QElapsedTimer clock;
    clock.start();
    QStringList lines = updateFirmware(exchange);
    EXPECT_LT(clock.elapsed(), 4 * HidapiController::kReadTimeoutMs);
    EXPECT_EQ(lines.value(lines.size() - 1), lines::kUpdateNotConnected)
        << lines.join(QLatin1Char('\n')).toStdString();

    ASSERT_TRUE(waitFor([&] { return seen.unpluggedNames.size() == 1 && seen.held != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(prepare(exchange, seen.held));
    lines = updateFirmware(exchange);
    EXPECT_EQ(lines.value(lines.size() - 1), lines::kUpdateDone) << lines.join(QLatin1Char('\n')).toStdString();
    unplug();
    EXPECT_EQ(readDump().second, bytes(flash));
}

TEST_F(VirtualAdapter, SecondProgramIsToldWhyAndConnectsWhenTheFirstExits)
{
    plugIn();
    ASSERT_TRUE(waitFor([] { return !adapterNode().isEmpty(); }));
    const QByteArray node = adapterNode();

    // The first program holds the adapter until it is stopped.
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
    program_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-adapter")});
    ASSERT_TRUE(program_.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return !hidraw::lockIsFree(node); }, 30000));

    HidapiController controller;
    Recorder seen(controller);
    ASSERT_TRUE(waitFor([&] { return seen.arrivals == 1; }));
    EXPECT_EQ(seen.held, nullptr);
    EXPECT_EQ(seen.error, QStringLiteral("The adapter at %1 is in use by another program.").arg(QString::fromLocal8Bit(node)));

    // Timed from the order to exit, with this event loop running throughout (the exit itself may be
    // noticed here only after the adapter has been taken). The time is printed, not judged: on a
    // loaded machine the exit alone may take seconds.
    QElapsedTimer clock;
    clock.start();
    program_.terminate();
    ASSERT_TRUE(waitFor([&] { return seen.held != nullptr; }));
    std::printf("taken %lld ms after the first program was told to exit\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(seen.arrivals, 2);
}

// Check-out by another account, in a child process that holds only the given groups.
struct Probe {
    int exitCode = -1;
    QString output;
};

// With "--probe-window" the child is the main window and prints the last line of its status log.
Probe probeAs(uid_t uid, const std::vector<gid_t>& groups, const QString& mode = QStringLiteral("--probe-check-out"))
{
    QProcess child;
    child.setChildProcessModifier([uid, groups] {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(100);
    });
    child.start(QCoreApplication::applicationFilePath(), {mode});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return {-1, QStringLiteral("the probe did not finish")};
    }
    return {child.exitCode(), QString::fromUtf8(child.readAllStandardOutput()).trimmed()};
}

gid_t accessGroup()
{
    const group* g = ::getgrnam(hidraw::kAccessGroup);
    return g != nullptr ? g->gr_gid : 0;
}

void udevadm(const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral("udevadm"), arguments);
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << arguments.join(QLatin1Char(' ')).toStdString();
}

void applyRules(const QByteArray& node)
{
    udevadm({QStringLiteral("control"), QStringLiteral("--reload")});
    udevadm({QStringLiteral("trigger"), QStringLiteral("--settle"), QStringLiteral("--action=change"),
             QString::fromLocal8Bit(node)});
}

TEST_F(VirtualAdapter, PermissionMessagesFitTheCaseAndTheRuleOpensTheNode)
{
    const gid_t plugdev = accessGroup();
    ASSERT_NE(plugdev, 0U);
    ASSERT_FALSE(QFile::exists(kInstalledRule));
    plugIn();
    ASSERT_TRUE(waitFor([] { return !adapterNode().isEmpty(); }));
    const QByteArray node = adapterNode();
    // The node exists before udevd has handled its events (and any still queued from the cases
    // before): its mode is looked at only once udevd is done with all of them.
    udevadm({QStringLiteral("settle")});
    struct stat status{};
    ASSERT_EQ(::stat(node.constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);

    const QString noRule = QStringLiteral("No permission to open %1: the udev rule for the adapter is not installed. Install "
                                          "packaging/linux/70-servoprog.rules as README says, then unplug and replug the adapter.")
                               .arg(QString::fromLocal8Bit(node));
    Probe probe = probeAs(kMemberUid, {kMemberUid, plugdev});
    EXPECT_EQ(probe.exitCode, 1);
    EXPECT_EQ(probe.output, noRule);
    probe = probeAs(kMemberUid, {kMemberUid, plugdev}, QStringLiteral("--probe-window"));
    EXPECT_EQ(probe.exitCode, 1);
    EXPECT_EQ(probe.output, noRule);

    // Installed, but udev has not applied it to the node yet.
    ASSERT_TRUE(QFile::copy(kRuleFile, kInstalledRule));
    udevadm({QStringLiteral("control"), QStringLiteral("--reload")});
    probe = probeAs(kMemberUid, {kMemberUid, plugdev});
    EXPECT_EQ(probe.exitCode, 1);
    EXPECT_TRUE(probe.output.contains(QLatin1String("has not been applied to the adapter yet"))) << probe.output.toStdString();

    applyRules(node);
    ASSERT_EQ(::stat(node.constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0660U);
    EXPECT_EQ(status.st_gid, plugdev);

    probe = probeAs(kMemberUid, {kMemberUid, plugdev}, QStringLiteral("--probe-window"));
    EXPECT_EQ(probe.exitCode, 0) << probe.output.toStdString();
    probe = probeAs(kOtherUid, {kOtherUid});
    EXPECT_EQ(probe.exitCode, 1);
    EXPECT_TRUE(probe.output.contains(QLatin1String("and vmother is not in it. Run: sudo usermod -aG plugdev vmother")))
        << probe.output.toStdString();
    // A member whose session started before joining the group.
    probe = probeAs(kMemberUid, {kMemberUid});
    EXPECT_EQ(probe.exitCode, 1);
    EXPECT_TRUE(probe.output.contains(QLatin1String("after this session started. Log out and in again.")))
        << probe.output.toStdString();

    ASSERT_TRUE(QFile::remove(kInstalledRule));
    applyRules(node);
}

// The status log of a main window, by the logView's name.
QString statusLog(const TForm1& window)
{
    const auto* logView = window.findChild<QPlainTextEdit*>(QStringLiteral("cxm1"));
    return logView != nullptr ? logView->toPlainText() : QString();
}

// What the window shows, control by control: each named widget's visibility and its text, value or
// state. (Pixels are no measure here: two windows in one process antialias text a little apart.)
QStringList shown(const TForm1& window)
{
    QStringList state;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // The dialogs it owns are windows of their own, not part of what it shows.
        if (w->window() != &window || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QString value;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            value = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            value = button->text() + (button->isChecked() ? QStringLiteral(" [x]") : QString());
        else if (const auto* slider = qobject_cast<const QAbstractSlider*>(w))
            value = QString::number(slider->value());
        else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            value = spin->text();
        else if (const auto* list = qobject_cast<const QComboBox*>(w))
            value = list->currentText();
        else if (const auto* logView = qobject_cast<const QPlainTextEdit*>(w))
            value = logView->toPlainText();
        else if (const auto* pages = qobject_cast<const QStackedWidget*>(w))
            value = QString::number(pages->currentIndex());
        state << QStringLiteral("%1 %2 %3: %4")
                     .arg(w->objectName(), w->isVisibleTo(&window) ? QStringLiteral("shown") : QStringLiteral("hidden"),
                          w->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"), value);
    }
    return state;
}

TEST_F(VirtualAdapter, WindowShowsTheAdapterAndServoAsWithTheBuiltInSimulator)
{
    SimController sim;
    sim.plugAdapter()->servo = SimServo::family850();
    TForm1 simulated(sim);
    HidapiController controller;
    TForm1 window(controller);
    plugIn();
    const auto servoShown = [](const TForm1& w) { return statusLog(w).contains(QLatin1String("Servo plug-in!")); };
    ASSERT_TRUE(waitFor([&] { return servoShown(simulated) && servoShown(window); })) << statusLog(window).toStdString();
    runEventsFor(100);
    EXPECT_EQ(statusLog(window), QStringLiteral("Info:%1\nAdapter plug-in!\nServo plug-in!").arg(QString::fromLatin1(kSimAdapterProductName)));
    const QStringList expected = shown(simulated);
    EXPECT_GT(expected.size(), 50);
    EXPECT_EQ(shown(window).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

TEST_F(VirtualAdapter, WithoutUdevdArrivalAndRemovalAreStillSeen)
{
    ASSERT_FALSE(QFile::exists(QString::fromLatin1(HidapiController::kUdevControl))) << "udevd must not run for this case";
    expectArrivalAndRemovalSeen();
}

// udevd stopped after boot leaves its socket behind, and a container may have a host's /run/udev
// whose events never reach it: the monitor then hears nothing, and the enumeration beside it must
// see the adapter come and go.
TEST_F(VirtualAdapter, AfterUdevdStoppedArrivalAndRemovalAreStillSeen)
{
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(HidapiController::kUdevControl))) << "udevd's socket must be left for this case";
    expectArrivalAndRemovalSeen();
}

// The child side of probeAs: prints lastError (or nothing) and exits 0 when the adapter was taken.
int probeCheckOut()
{
    HidapiController controller;
    Recorder seen(controller);
    waitFor([&] { return seen.arrivals > 0; });
    std::printf("%s\n", qUtf8Printable(seen.error));
    return seen.held != nullptr ? 0 : 1;
}

// The child side of probeAs for the window: the last line of the status log once the adapter's
// arrival has been handled; exits 0 when the window connected it.
int probeWindow()
{
    HidapiController controller;
    TForm1 window(controller);
    const auto handled = [&] {
        const QString log = statusLog(window);
        return log.contains(QLatin1String("Adapter plug-in!")) || log.contains(QLatin1String("No permission"));
    };
    waitFor(handled);
    const QStringList lines = statusLog(window).split(QLatin1Char('\n'));
    std::printf("%s\n", qUtf8Printable(lines.back()));
    return lines.contains(lines::kAdapterPlugIn) ? 0 : 1;
}

// Another program holding the adapter: takes it and keeps it until it is stopped.
int holdAdapter()
{
    HidapiController controller;
    Recorder seen(controller);
    if (!waitFor([&] { return seen.held != nullptr; }))
        return 1;
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && QByteArray(argv[1]) == "--probe-check-out") {
        QCoreApplication app(argc, argv);
        return probeCheckOut();
    }
    if (argc == 2 && QByteArray(argv[1]) == "--hold-adapter") {
        QCoreApplication app(argc, argv);
        return holdAdapter();
    }
    QApplication app(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "--probe-window")
        return probeWindow();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
