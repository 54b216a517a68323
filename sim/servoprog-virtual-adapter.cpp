// servoprog-virtual-adapter: the simulated programming adapter, servo and bootloader as a real HID
// device of this machine's kernel, made through /dev/uhid. Programs that open hidraw nodes (servoprog
// among them) cannot tell it from the USB adapter.

#include "common/Files.h"
#include "link/Protocol.h"
#include "sim/FaultOption.h"
#include "sim/SimAdapter.h"
#include "sim/SimController.h"
#include "sim/SimServoFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// Numbered reports of 64 bytes with their number: input report 1 and output report 4, 63 bytes
// each after the number, in a vendor-defined collection (so that no input driver claims it).
constexpr std::uint8_t kInputReportId = 1;
// The kernel gets this table through rd_size and rd_data in create(), so its declared size of 30
// must match the bytes listed.
constexpr std::array<std::uint8_t, 30> kReportDescriptor{
    0x06, 0x00, 0xFF,       // Usage Page (vendor defined 0xFF00)
    0x09, 0x01,             // Usage (1)
    0xA1, 0x01,             // Collection (Application)
    0x15, 0x00,             //   Logical Minimum (0)
    0x26, 0xFF, 0x00,       //   Logical Maximum (255)
    0x75, 0x08,             //   Report Size (8)
    0x95, 0x3F,             //   Report Count (63)
    0x85, kInputReportId,   //   Report ID (1)
    0x09, 0x01,             //   Usage (1)
    0x81, 0x02,             //   Input (Data, Variable, Absolute)
    0x85, proto::kOutReportId, // Report ID (4)
    0x09, 0x01,             //   Usage (1)
    0x91, 0x02,             //   Output (Data, Variable, Absolute)
    0xC0,                   // End Collection
};
// The bus number the kernel uses for USB, so the device is listed as a USB one.
constexpr std::uint16_t kBusUsb = 0x03;

// Turns an errno value into the system's message text for the error lines printed to stderr.
std::string systemError(int error)
{
    return std::generic_category().message(error);
}

// Defaults used when an option is absent: an 850 servo in idle mode. A negative replugAfterMs
// means no replug, an empty dumpFile means no dump and an empty servoFile means the servo is not
// kept.
struct Settings {
    std::optional<SimServo> servo = SimServo::family850();
    std::uint8_t mode = proto::kModeIdle;
    QString productName = QString::fromLatin1(kSimAdapterProductName);
    std::vector<SimFault> faults;
    int replugAfterMs = -1;
    QString dumpFile;
    int bootReplyMs = 0;
    int servoReplyMs = 0;
    QString servoFile;
};

// Reads the command line; prints the reason and exits with status 2 on anything it cannot use.
Settings readCommandLine(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes the simulated servo programming adapter a HID device of this machine through /dev/uhid "
        "(vendor 0x0471, product 0x13AA) and answers its reports until SIGTERM or SIGINT. "
        "%1 and %2 slow the replies, as with --simulate; %3 keeps the servo in a file.")
                                         .arg(QLatin1String(kBootReplyVariable), QLatin1String(kServoReplyVariable),
                                              QLatin1String(kServoFileVariable)));
    parser.addHelpOption();
    const QCommandLineOption servo(QStringLiteral("servo"),
                                   QStringLiteral("The servo behind the adapter: 850 (default), 855, 760 or none."),
                                   QStringLiteral("family"), QStringLiteral("850"));
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("The adapter's mode at plug-in (default 0)."),
                                  QStringLiteral("mode"), QStringLiteral("0"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The product name."), QStringLiteral("text"),
                                  QString::fromLatin1(kSimAdapterProductName));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral("A one-shot fault KIND[=VALUE][@N][:COMMAND]: KIND is no-reply, status0, error=V, reply-byte=V "
                       "or unplug; it hits the Nth output report (with COMMAND: the Nth of that command). Repeatable."),
        QStringLiteral("fault"));
    const QCommandLineOption unplugAfter(QStringLiteral("unplug-after"),
                                         QStringLiteral("Unplug on the Nth output report (as --fault unplug@N)."),
                                         QStringLiteral("n"));
    const QCommandLineOption replugAfter(QStringLiteral("replug-after"),
                                         QStringLiteral("After an unplug, plug in again after this many ms, servo as it was."),
                                         QStringLiteral("ms"));
    const QCommandLineOption dump(QStringLiteral("dump"),
                                  QStringLiteral("On SIGUSR1 and on exit, write the servo's 95 bytes of parameter memory "
                                                 "followed by its 64 KiB of flash to this file."),
                                  QStringLiteral("file"));
    parser.addOptions({servo, mode, name, fault, unplugAfter, replugAfter, dump});
    // QCommandLineParser::process itself prints and exits on --help or on an unknown option.
    parser.process(app);

    // refuse never returns, so each value read after a call to it has passed its check.
    const auto refuse = [](const QString& why) {
        std::fprintf(stderr, "servoprog-virtual-adapter: %s\n", qPrintable(why));
        std::exit(2);
    };
    if (!parser.positionalArguments().isEmpty())
        refuse(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    // Reads a base-10 integer in an inclusive range: --mode 300 is refused with "--mode must be 0
    // to 255".
    const auto number = [&](const QCommandLineOption& option, int low, int high) {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok, 10);
        if (!ok || value < low || value > high)
            refuse(QStringLiteral("--%1 must be %2 to %3").arg(option.names().first()).arg(low).arg(high));
        return value;
    };

    Settings settings;
    const QString family = parser.value(servo);
    if (family == QLatin1String("850"))
        settings.servo = SimServo::family850();
    else if (family == QLatin1String("855"))
        settings.servo = SimServo::family855();
    else if (family == QLatin1String("760"))
        settings.servo = SimServo::family760();
    else if (family == QLatin1String("none"))
        settings.servo.reset();
    else
        refuse(QStringLiteral("--servo must be 850, 855, 760 or none"));
    // The range check keeps the value within a byte before the cast.
    settings.mode = static_cast<std::uint8_t>(number(mode, 0, 255));
    settings.productName = parser.value(name);
    // Faults are added in the order given, and each malformed one ends the program with the
    // parser's own message.
    for (const QString& text : parser.values(fault)) {
        QString error;
        const std::optional<SimFault> parsed = ParseSimFault(text, error);
        if (!parsed)
            refuse(error);
        settings.faults.push_back(*parsed);
    }
    // Stored one less than given, so --unplug-after 1 becomes count 0, the first output report; it
    // is added after all --fault entries.
    if (parser.isSet(unplugAfter))
        settings.faults.push_back({SimFault::Kind::Unplug, -1, number(unplugAfter, 1, 1000000) - 1, 0});
    if (parser.isSet(replugAfter))
        settings.replugAfterMs = number(replugAfter, 0, 3600000);
    settings.dumpFile = parser.value(dump);
    QString delayError;
    // Both variables are read before any refusal, and the message is whatever delayError holds
    // after both reads.
    const std::optional<int> bootReplyMs = ReplyDelayFromEnvironment(kBootReplyVariable, &delayError);
    const std::optional<int> servoReplyMs = ReplyDelayFromEnvironment(kServoReplyVariable, &delayError);
    if (!bootReplyMs || !servoReplyMs)
        refuse(delayError);
    settings.bootReplyMs = *bootReplyMs;
    settings.servoReplyMs = *servoReplyMs;
    // An unset variable gives an empty path, which leaves the servo unkept.
    settings.servoFile = qEnvironmentVariable(kServoFileVariable);
    return settings;
}

// The HID device on /dev/uhid, answering through the simulated adapter.
class VirtualAdapter {
public:
    // Copies the settings into the simulated adapter; the start mode is also kept apart, because
    // replug() must restore it after the adapter's own mode has changed.
    VirtualAdapter(int uhid, const Settings& settings)
        : uhid_(uhid)
        , startMode_(settings.mode)
        , adapter_(kAdapterVendorId, kAdapterProductId, settings.productName)
    {
        adapter_.servo = settings.servo;
        adapter_.mode = settings.mode;
        adapter_.bootReplyDelayMs = settings.bootReplyMs;
        adapter_.servoReplyDelayMs = settings.servoReplyMs;
        adapter_.keepsReceived = false;
        for (const SimFault& fault : settings.faults)
            adapter_.addFault(fault);
        // The file is loaded here, before the device is created, so the first report already
        // answers from the kept memory.
        if (!settings.servoFile.isEmpty())
            SimServoFile::Keep(adapter_, settings.servoFile);
    }

    // Announces the device to the kernel with UHID_CREATE2; returns false when /dev/uhid does not
    // take the event.
    bool create()
    {
        uhid_event event{};
        event.type = UHID_CREATE2;
        auto& create = event.u.create2;
        // Cut one byte short of the field, and the zeroed event supplies the terminating zero.
        const QByteArray name = adapter_.productName().toUtf8().left(sizeof create.name - 1);
        std::copy(name.begin(), name.end(), create.name);
        std::strcpy(reinterpret_cast<char*>(create.phys), "servoprog-virtual-adapter");
        create.rd_size = kReportDescriptor.size();
        create.bus = kBusUsb;
        create.vendor = adapter_.vendorId();
        create.product = adapter_.productId();
        std::copy(kReportDescriptor.begin(), kReportDescriptor.end(), create.rd_data);
        if (!send(event))
            return false;
        // Marked present only once the kernel has the create event, so destroy() sends nothing for
        // a device that never existed.
        present_ = true;
        return true;
    }

    // Does nothing when the device is absent, so destroying after a fault unplug and again on exit
    // sends UHID_DESTROY once.
    void destroy()
    {
        if (!present_)
            return;
        uhid_event event{};
        event.type = UHID_DESTROY;
        send(event);
        present_ = false;
    }

    // Plugged in again after an unplug: the adapter powers up in its first mode, the servo keeps its memory.
    bool replug()
    {
        // The adapter is reset and its mode put back before create(), so the kernel sees a fresh
        // device in its first mode.
        adapter_.replug();
        adapter_.mode = startMode_;
        return create();
    }

    // Handles one event from the kernel. Returns false when /dev/uhid failed.
    bool handleEvent()
    {
        uhid_event event{};
        // One read returns one whole uhid_event, and the switch reads only the union member that
        // matches its type.
        const ssize_t n = ::read(uhid_, &event, sizeof event);
        // An interrupted or empty read is not a failure and keeps the loop running; any other
        // error ends it.
        if (n < 0)
            return errno == EINTR || errno == EAGAIN;
        switch (event.type) {
        case UHID_OUTPUT:
            // Output events of another report type get no answer.
            if (event.u.output.rtype == UHID_OUTPUT_REPORT)
                return answer(event.u.output.data, event.u.output.size);
            return true;
        case UHID_GET_REPORT: {
            // The adapter has no feature or input reports to be fetched on request.
            uhid_event reply{};
            reply.type = UHID_GET_REPORT_REPLY;
            reply.u.get_report_reply.id = event.u.get_report.id;
            // Answered with EIO so the kernel's requester gets an error instead of waiting for a
            // reply.
            reply.u.get_report_reply.err = EIO;
            return send(reply);
        }
        case UHID_SET_REPORT: {
            uhid_event reply{};
            reply.type = UHID_SET_REPORT_REPLY;
            reply.u.set_report_reply.id = event.u.set_report.id;
            reply.u.set_report_reply.err = EIO;
            return send(reply);
        }
        default:
            return true; // start, stop, open and close need no answer
        }
    }

    // True only while the device is still present, so after destroy() the unplug is handled once
    // until replug.
    bool unpluggedByFault() const { return present_ && adapter_.unplugged(); }

    // Parameter memory, then flash; nothing without a servo.
    bool dump(const QString& file) const
    {
        if (!adapter_.servo)
            return true;
        const SimServo& servo = *adapter_.servo;
        // 95 bytes of memory followed by 0x10000 bytes of flash, 65631 bytes in all.
        QByteArray bytes(reinterpret_cast<const char*>(servo.memory.data()), static_cast<qsizetype>(servo.memory.size()));
        bytes.append(reinterpret_cast<const char*>(servo.flash.data()), static_cast<qsizetype>(servo.flash.size()));
        try {
            // ReplaceFile reports failure by throwing FileError, which becomes a false return
            // here.
            files::ReplaceFile(file, bytes);
        } catch (const files::FileError&) {
            return false;
        }
        return true;
    }

private:
    // Feeds one output report to the simulated adapter and sends its reply, if any, back as an
    // input report. Returns false only when /dev/uhid fails.
    bool answer(const std::uint8_t* data, std::size_t size)
    {
        Report report{};
        // A shorter report is zero-padded and a longer one is cut to the report's size.
        std::copy_n(data, std::min(size, report.size()), report.begin());
        adapter_.writeReport(report);
        Report reply{};
        // No reply, as under a no-reply fault, sends nothing and is not an error.
        if (!adapter_.readReport(reply))
            return true;
        uhid_event event{};
        event.type = UHID_INPUT2;
        event.u.input2.size = reply.size();
        std::copy(reply.begin(), reply.end(), event.u.input2.data);
        return send(event);
    }

    // A partial write counts as failure just like an error, and the reason is printed.
    bool send(const uhid_event& event) const
    {
        if (::write(uhid_, &event, sizeof event) == static_cast<ssize_t>(sizeof event))
            return true;
        std::fprintf(stderr, "servoprog-virtual-adapter: writing to /dev/uhid failed: %s\n", systemError(errno).c_str());
        return false;
    }

    int uhid_;
    std::uint8_t startMode_;
    SimAdapter adapter_;
    bool present_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("servoprog-virtual-adapter"));
    // Exits with status 2 on bad options before any descriptor is opened.
    const Settings settings = readCommandLine(app);

    // The signals are taken as events, so that the device is always destroyed on the way out.
    sigset_t handled;
    sigemptyset(&handled);
    for (const int s : {SIGTERM, SIGINT, SIGUSR1})
        sigaddset(&handled, s);
    // The signals must be blocked before signalfd, or they would still kill the process instead of
    // waiting to be read.
    if (sigprocmask(SIG_BLOCK, &handled, nullptr) != 0)
        return 1;
    const int signalFd = ::signalfd(-1, &handled, SFD_CLOEXEC);
    const int timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    const int uhid = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (uhid < 0) {
        std::fprintf(stderr, "servoprog-virtual-adapter: cannot open /dev/uhid: %s (it needs the uhid module and root, "
                             "or a rule that grants /dev/uhid)\n", systemError(errno).c_str());
        return 1;
    }
    // Checked after /dev/uhid so that a missing uhid is reported with its own hint; errno then
    // belongs to the last call that failed.
    if (signalFd < 0 || timerFd < 0) {
        std::fprintf(stderr, "servoprog-virtual-adapter: %s\n", systemError(errno).c_str());
        return 1;
    }

    // Constructing the device also loads the kept servo file when one is named.
    VirtualAdapter device(uhid, settings);
    if (!device.create())
        return 1;
    std::fprintf(stderr, "servoprog-virtual-adapter: plugged in\n");

    // With no dump file set this does nothing and succeeds; otherwise it prints the path on
    // failure and returns false.
    const auto dump = [&] {
        if (!settings.dumpFile.isEmpty() && !device.dump(settings.dumpFile)) {
            std::fprintf(stderr, "servoprog-virtual-adapter: cannot write %s\n", qPrintable(settings.dumpFile));
            return false;
        }
        return true;
    };
    int status = 0;
    for (bool running = true; running;) {
        // Rebuilt on each round, so revents from the last round never carry over.
        std::array<pollfd, 3> fds{{{uhid, POLLIN, 0}, {signalFd, POLLIN, 0}, {timerFd, POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            status = 1;
            break;
        }
        // A /dev/uhid failure breaks out with status 1, but the device is still destroyed and
        // dumped below.
        if ((fds[0].revents & POLLIN) != 0 && !device.handleEvent()) {
            status = 1;
            break;
        }
        // Checked after each event, so the device disappears right after the report that triggered
        // the unplug fault.
        if (device.unpluggedByFault()) {
            device.destroy();
            std::fprintf(stderr, "servoprog-virtual-adapter: unplugged\n");
            if (settings.replugAfterMs >= 0) {
                itimerspec when{};
                when.it_value.tv_sec = settings.replugAfterMs / 1000;
                // For 1500 ms this gives 1 s and 500000001 ns; for 0 ms it gives 1 ns, because an
                // all-zero it_value would disarm the timer.
                when.it_value.tv_nsec = (settings.replugAfterMs % 1000) * 1000000L + 1; // zero would disarm
                ::timerfd_settime(timerFd, 0, &when, nullptr);
            }
        }
        if ((fds[2].revents & POLLIN) != 0) {
            std::uint64_t expirations = 0;
            // Reading clears the expiration; if create fails, the device stays unplugged and no
            // message is printed.
            if (::read(timerFd, &expirations, sizeof expirations) > 0 && device.replug())
                std::fprintf(stderr, "servoprog-virtual-adapter: plugged in again\n");
        }
        if ((fds[1].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            // A short read skips the signal and leaves the loop running.
            if (::read(signalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
                continue;
            // SIGUSR1 writes a dump and carries on; SIGTERM and SIGINT end the loop.
            if (info.ssi_signo == SIGUSR1) {
                if (!dump())
                    status = 1;
                continue;
            }
            running = false;
        }
    }
    // Leaving the loop always passes here, so the device is removed and a final dump is written
    // whatever the status.
    device.destroy();
    if (!dump())
        status = 1;
    ::close(uhid);
    return status;
}
