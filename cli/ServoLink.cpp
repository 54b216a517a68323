/*
 * Finds the programming adapter a command is to use, opens it, and waits for a servo on it, within
 * a deadline and until interrupted. ServoLink follows the controller's arrival and unplug signals
 * directly and keeps a list of the present devices. It lends the opened device to a ServoSession
 * and gives it back to the controller on removal or destruction. connectAdapter comes first: it
 * lets pending announcements settle without opening anything, checks --adapter's path or the
 * number of adapters, then opens one and checks that it is ready. waitForServo follows, using the
 * session's polls and, failing those, one unrecorded READ. Failures leave a message in error_ (and
 * errorDetails_) and return an exitcode value.
 */
#include "cli/ServoLink.h"

#include "cli/ExitCode.h"
#include "session/PollTimer.h"
#include "session/ServoSession.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

// The interval at which WaitUntil rechecks its condition, so a wait can run past its deadline by
// about this much.
constexpr int kWaitTickMs = 10;

QString within(double seconds)
{
    // Appended to timeout messages: 5 seconds gives " within 5 s".
    return QStringLiteral(" within %1 s").arg(seconds);
}

} // namespace

bool WaitUntil(const std::function<bool()>& done, QDeadlineTimer deadline)
{
    // No event loop is started when the condition already holds or the deadline has passed; the
    // current value of done() is returned either way.
    if (done() || deadline.hasExpired())
        return done();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(kWaitTickMs);
    // Events such as device arrivals and session polls are processed while the loop runs; the tick
    // only decides when to leave it.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    tick.start();
    loop.exec();
    // done() is asked once more, so a wait that timed out returns false.
    return done();
}

std::vector<HidDevice*> PresentDevices(HidDeviceController& controller)
{
    std::vector<HidDevice*> present;
    // The connections end with `scope` on return, so the handlers never outlive `present`.
    // DirectConnection makes them run during SettleAnnouncements.
    QObject scope;
    QObject::connect(&controller, &HidDeviceController::arrival, &scope, [&present](HidDevice* d) {
        if (std::find(present.begin(), present.end(), d) == present.end())
            present.push_back(d);
    }, Qt::DirectConnection);
    QObject::connect(&controller, &HidDeviceController::deviceUnplug, &scope, [&present](HidDevice* d) {
        std::erase(present, d);
    }, Qt::DirectConnection);
    SettleAnnouncements();
    return present;
}

void SettleAnnouncements()
{
    // Controllers announce what is attached from the event loop; a second round takes what the
    // first one's handlers posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QString AdapterListed(const HidDevice& device)
{
    const QString name = device.stableName();
    // A name equal to the path is shown once; otherwise the form is "name (path)".
    return name == device.devicePath() ? name : QStringLiteral("%1 (%2)").arg(name, device.devicePath());
}

QString AdapterPathError(const QString& path, const std::vector<HidDevice*>& present)
{
    // An empty result means the path names a present adapter. A device that is present but not an
    // adapter is reported with its vendor and product ids as four zero-padded hex digits, e.g.
    // 001a.
    const auto it = std::find_if(present.begin(), present.end(), [&path](HidDevice* d) { return AdapterNamed(*d, path); });
    if (it == present.end())
        return QStringLiteral("there is no adapter at %1 (servoprog-cli list shows the adapters attached)").arg(path);
    if (!IsAdapter(**it))
        return QStringLiteral("%1 is not a servo programming adapter (a HID device %2:%3)")
            .arg(path)
            .arg((*it)->vendorId(), 4, 16, QLatin1Char('0'))
            .arg((*it)->productId(), 4, 16, QLatin1Char('0'));
    return {};
}

int ExitCodeOf(const CommandResult& result)
{
    // Only NoServo gives kNoServo; every other status gives kFailed.
    return result.status == CommandStatus::NoServo ? exitcode::kNoServo : exitcode::kFailed;
}

ServoLink::ServoLink(HidDeviceController& controller, QString adapterPath, HistoryStore* history,
                     ReportExchange::SleepFn sleep)
    : controller_(controller)
    , wantedPath_(std::move(adapterPath))
    , session_(lent_)
{
    if (sleep)
        session_.setSleep(std::move(sleep));
    // Without a history store, the session's operations are not recorded.
    if (history != nullptr)
        session_.recordInto(*history, FrontEnd::Cli);
    // A device object lives only until the handlers of its removal have returned.
    connect(&controller_, &HidDeviceController::arrival, this, &ServoLink::arrived, Qt::DirectConnection);
    connect(&controller_, &HidDeviceController::deviceUnplug, this, &ServoLink::removed, Qt::DirectConnection);
    connect(&poll_, &QTimer::timeout, &session_, &ServoSession::poll);
    BindPollTimer(poll_, session_, FirstPoll::AtOnce);
    // A poll names the family of any servo that answers it, none for one the pages are not made for.
    connect(&session_, &ServoSession::pageChosen, this,
            [this](Family family) { answeredWithoutPage_ = family == Family::None; });
}

ServoLink::~ServoLink()
{
    // The device that is still open goes back to the controller.
    if (device_ != nullptr)
        controller_.checkIn(device_);
}

QString ServoLink::adapterPath() const
{
    return device_ != nullptr ? device_->devicePath() : QString();
}

void ServoLink::arrived(HidDevice* device)
{
    // Every device is listed, adapter or not, so that AdapterPathError can tell a wrong device
    // from a missing one. While settling_, devices are only listed.
    if (std::find(present_.begin(), present_.end(), device) == present_.end())
        present_.push_back(device);
    if (!settling_)
        take(device);
}

void ServoLink::take(HidDevice* device)
{
    // Only one device is held; once one is open, every later arrival is passed over.
    if (device_ != nullptr)
        return;
    const std::optional<PickedAdapter> picked = PickUpAdapter(controller_, device, wantedPath_);
    if (!picked)
        return;
    // An open that failed leaves its reason in openError_, which ends connectAdapter's wait.
    if (picked->device == nullptr) {
        openError_ = !picked->why.isEmpty() ? picked->why
                                            : QStringLiteral("the adapter at %1 cannot be opened").arg(device->devicePath());
        return;
    }
    device_ = picked->device;
    // Lending before deviceArrived makes the device reachable through lent_ by the time the
    // session hears of it.
    lent_.lend(device_);
    session_.deviceArrived(device_);
}

void ServoLink::removed(HidDevice* device)
{
    std::erase(present_, device);
    // Removing any other device only updates the list.
    if (device == nullptr || device != device_)
        return;
    session_.deviceRemoved(device);
    controller_.checkIn(device);
    device_ = nullptr;
    lent_.lend(nullptr);
    // removed_ makes waitForServo end with kNoAdapter.
    removed_ = true;
}

int ServoLink::connectAdapter(QDeadlineTimer deadline, double seconds)
{
    // With settling_ set, the first announcements fill present_ only. The path and adapter-count
    // checks therefore run before anything is opened.
    settling_ = true;
    SettleAnnouncements();
    settling_ = false;
    if (!wantedPath_.isEmpty()) {
        error_ = AdapterPathError(wantedPath_, present_);
        if (!error_.isEmpty())
            return exitcode::kNoAdapter;
    }
    std::vector<HidDevice*> adapters;
    std::copy_if(present_.begin(), present_.end(), std::back_inserter(adapters),
                 [](HidDevice* d) { return IsAdapter(*d); });
    // With several adapters and no --adapter, each one becomes a detail line of the error.
    if (refuseSeveral_ && wantedPath_.isEmpty() && adapters.size() > 1) {
        error_ = QStringLiteral("more than one adapter; pick one with --adapter:");
        for (HidDevice* d : adapters)
            errorDetails_ << AdapterListed(*d);
        return exitcode::kBadInput;
    }
    // take returns at once after the first successful open. A failed open does not stop the later
    // adapters from being tried.
    for (HidDevice* d : adapters)
        take(d);
    // Adapters that arrive during the wait are taken through arrived(), because settling_ is now
    // false.
    WaitUntil([this] { return device_ != nullptr || !openError_.isEmpty() || stopped(); }, deadline);
    if (stopped()) {
        error_ = QStringLiteral("interrupted while waiting for the adapter");
        return exitcode::kInterrupted;
    }
    if (device_ == nullptr) {
        // An open failure's reason wins. Otherwise, with no path the wait timed out; a path that
        // passed the check but has no device means its adapter went away.
        error_ = !openError_.isEmpty() ? openError_
                 : wantedPath_.isEmpty()
                     ? QStringLiteral("no adapter found") + within(seconds)
                     : QStringLiteral("the adapter at %1 was removed").arg(wantedPath_);
        return exitcode::kNoAdapter;
    }
    // Readiness is checked once, with no further waiting.
    if (!session_.adapterReady()) {
        error_ = QStringLiteral("the adapter at %1 did not switch to servo mode").arg(device_->devicePath());
        return exitcode::kNoAdapter;
    }
    return exitcode::kOk;
}

int ServoLink::waitForServo(QDeadlineTimer deadline, double seconds)
{
    // answeredWithoutPage_ ends the wait early for a servo the poll answered without a page.
    WaitUntil([this] { return removed_ || session_.servoPresent() || answeredWithoutPage_ || stopped(); }, deadline);
    if (stopped()) {
        error_ = QStringLiteral("interrupted while waiting for a servo");
        return exitcode::kInterrupted;
    }
    if (removed_) {
        error_ = QStringLiteral("the adapter was removed");
        return exitcode::kNoAdapter;
    }
    if (session_.servoPresent())
        return exitcode::kOk;
    // The poll does not take servos of family 760 or of an unknown version; READ identifies
    // them. That READ only looks for the servo, and is no operation of its own in the history.
    ServoSession::Operation unrecorded(session_, std::nullopt);
    // The READ is tried even after the deadline has passed with no answer; only its failure gives
    // kNoServo.
    if (session_.read().ok())
        return exitcode::kOk;
    error_ = QStringLiteral("no servo on the adapter") + within(seconds);
    return exitcode::kNoServo;
}
