// servoprog-cli's tireless user: random sequences of write, program, flash and default with good
// and bad file arguments, servos swapped and adapters unplugged between them and one-shot faults,
// run in this process on the simulator. After every command the exit status is checked against
// the documented table and the servo's memory and flash against what the command may change.
#include "cli/ExitCode.h"
#include "link/Protocol.h"
#include "params/Settings.h"
#include "params/SettingsFile.h"
#include "tests/cli/CliRun.h"
#include "tests/random/Fixtures.h"
#include "tests/random/Users.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>

#include <unistd.h>

using randomuser::Broken;
using randomuser::Pick;
using randomuser::PickOne;

namespace {

// How long a command may wait for an adapter and a servo. Where one is there, the default, which
// it never comes near; where none is, the wait is the whole timeout, so it is short.
const QString kLongWait = QStringLiteral("5");
const QString kShortWait = QStringLiteral("0.3");
// `program` runs until it has done a servo or is stopped: where no servo will come, the user
// presses Ctrl-C after this (whenever it comes, the batch has nothing to finish); where one is
// there, this only ends a batch that never finished.
constexpr int kStopNoServoMs = 50;
constexpr int kStopStuckMs = 20000;
// An adapter that a fault unplugs leaves the batch waiting for the next one.
constexpr int kStopUnpluggedMs = 1000;

const std::set<int> kDocumented{exitcode::kOk,       exitcode::kBadInput, exitcode::kNoAdapter, exitcode::kNoServo,
                                exitcode::kFailed,   exitcode::kUnverified, exitcode::kInterrupted};

bool refusedFile(const QString& kind)
{
    return kind == QLatin1String("damaged") || kind == QLatin1String("badname") || kind == QLatin1String("fifo") || kind == QLatin1String("folder") ||
           kind == QLatin1String("missing") || kind == QLatin1String("plain");
}

class CliUser final : public randomuser::User {
public:
    CliUser();
    ~CliUser() override;

    QString choose(std::mt19937_64& rng) override;
    void take(const QString& step) override;
    std::optional<Broken> check() override;

private:
    std::optional<SimServo> servoNow() const { return adapter_ != nullptr ? adapter_->servoNow() : servoOut_; }
    void plug(std::uint8_t mode);
    void setServo(std::optional<SimServo> servo);
    void command(const QStringList& part);
    std::optional<int> expectedExit(const QStringList& part, const QString& servoKind) const;
    void checkCommand(const QStringList& part, int exitCode, const std::optional<SimServo>& before,
                      const std::optional<SimServo>& after);
    void breach(const QString& rule, const QString& detail)
    {
        if (!broken_)
            broken_ = Broken{rule, detail};
    }

    const Fixtures& files_ = Fixtures::get();
    SimController sim_;
    SimAdapter* adapter_ = nullptr;
    std::optional<SimServo> servoOut_;
    QString servoKind_ = QStringLiteral("850"); // the kind last plugged in, or "gone"
    QTemporaryDir backups_;
    bool faultArmed_ = false;
    bool unplugArmed_ = false;
    std::optional<Broken> broken_;

    // Reports of the command under way; they come from the batch's threads as well.
    std::vector<Report> sent_;
    bool unpluggedDuringCommand_ = false;
};

CliUser::CliUser()
{
    plug(proto::kModeServo);
    setServo(SimServo::family850());
    QObject::connect(&sim_, &HidDeviceController::deviceUnplug, &sim_, [this](HidDevice* device) {
        if (device == adapter_) {
            servoOut_ = adapter_->servoNow();
            adapter_ = nullptr;
            unpluggedDuringCommand_ = true;
        }
    }, Qt::DirectConnection);
}

CliUser::~CliUser()
{
    QCoreApplication::processEvents();
}

void CliUser::plug(std::uint8_t mode)
{
    adapter_ = sim_.plugAdapter();
    adapter_->mode = mode;
    adapter_->servo = std::exchange(servoOut_, std::nullopt);
    adapter_->onReport = [this](const Report& report) { sent_.push_back(report); };
    QCoreApplication::processEvents();
}

void CliUser::setServo(std::optional<SimServo> servo)
{
    if (adapter_ != nullptr)
        adapter_->setServo(std::move(servo));
    else
        servoOut_ = std::move(servo);
}

QString CliUser::choose(std::mt19937_64& rng)
{
    // Mostly servos the poll finds: a command without one waits out its whole timeout.
    const std::vector<std::pair<int, QString>> servoKinds{{4, "850"}, {2, "850b"}, {2, "855"},
                                                          {1, "860"}, {1, "760"},  {1, "none"}};
    const std::vector<QString> settings{"json850", "json855", "svo850", "svo855", "damaged",
                                        "badname", "fifo",    "folder", "missing"};
    const std::vector<QString> packages{"good850", "good855", "damaged", "plain", "folder", "missing", "fifo"};
    const std::vector<QString> answers{"yes", "none", "ttyyes", "ttyno"};
    const bool servo = servoNow().has_value();
    const bool plugged = adapter_ != nullptr;
    const QString kind = Pick<QString>(rng, {
        {12, "write"},
        {6, "program"},
        {8, "flash"},
        {6, "default"},
        {servo ? 0 : 10, "servo"},
        {servo ? 1 : 0, "unservo"},
        {servo ? 6 : 0, "swap"},
        {plugged ? 1 : 0, "unplug"},
        {plugged ? 0 : 10, "plug"},
        {plugged ? 5 : 0, "fault"},
    });
    if (kind == QLatin1String("write") || kind == QLatin1String("program"))
        return kind + QLatin1Char(':') + PickOne(rng, settings);
    if (kind == QLatin1String("flash"))
        return QStringLiteral("flash:%1:%2:%3")
            .arg(PickOne(rng, packages), PickOne<QString>(rng, {"backup", "nobackup"}), PickOne(rng, answers));
    if (kind == QLatin1String("default"))
        return kind + QLatin1Char(':') + PickOne(rng, answers);
    if (kind == QLatin1String("servo") || kind == QLatin1String("swap"))
        return kind + QLatin1Char(':') + Pick(rng, servoKinds);
    if (kind == QLatin1String("plug"))
        return QStringLiteral("plug:%1").arg(PickOne<int>(rng, {proto::kModeIdle, proto::kModeServo}));
    if (kind == QLatin1String("fault")) {
        const QString fault = PickOne<QString>(rng, {"noreply", "status0", "error", "unplug", "reply"});
        // A wrong payload byte only where the program can tell it from a true one.
        const std::vector<int> commands =
            fault == QLatin1String("reply")
                ? std::vector<int>{proto::kCmdRestoreDefaults, proto::kCmdBootGreeting, proto::kCmdBootProgram}
                : std::vector<int>{-1, proto::kCmdIdentity, proto::kCmdReadBlock, proto::kCmdWriteBlock,
                                   proto::kCmdRestoreDefaults, proto::kCmdBootGreeting, proto::kCmdBootMask,
                                   proto::kCmdBootProgram, proto::kCmdBootLeave};
        return QStringLiteral("fault:%1:%2:%3")
            .arg(fault)
            .arg(PickOne(rng, commands))
            .arg(std::uniform_int_distribution<int>(0, 6)(rng));
    }
    return kind;
}

void CliUser::take(const QString& step)
{
    const QStringList part = step.split(QLatin1Char(':'));
    const QString& kind = part[0];
    if (kind == QLatin1String("servo")) {
        if (!servoNow()) {
            setServo(Fixtures::servo(part[1]));
            servoKind_ = part[1];
        }
    } else if (kind == QLatin1String("unservo")) {
        setServo(std::nullopt);
    } else if (kind == QLatin1String("swap")) {
        if (servoNow()) {
            setServo(Fixtures::servo(part[1]));
            servoKind_ = part[1];
        }
    } else if (kind == QLatin1String("unplug")) {
        if (adapter_ != nullptr) {
            sim_.unplug(adapter_);
            QCoreApplication::processEvents();
        }
    } else if (kind == QLatin1String("plug")) {
        if (adapter_ == nullptr)
            plug(static_cast<std::uint8_t>(part[1].toInt()));
    } else if (kind == QLatin1String("fault")) {
        if (adapter_ != nullptr) {
            static const std::map<QString, SimFault::Kind> kinds{
                {"noreply", SimFault::Kind::NoReply}, {"status0", SimFault::Kind::Status0},
                {"error", SimFault::Kind::ErrorByte}, {"unplug", SimFault::Kind::Unplug},
                {"reply", SimFault::Kind::ReplyByte}};
            adapter_->clearFaults();
            adapter_->addFault({kinds.at(part[1]), part[2].toInt(), part[3].toInt(), 0x07});
            faultArmed_ = true;
            unplugArmed_ = part[1] == QLatin1String("unplug");
        }
    } else {
        command(part);
    }
}

void CliUser::command(const QStringList& part)
{
    const QString& kind = part[0];
    const std::optional<SimServo> before = servoNow();
    const QString servoKind = before ? servoKind_ : QStringLiteral("gone");
    // Every servo answers the poll, also one without a page, which a command then meets at once.
    const bool servoComes = adapter_ != nullptr && before;
    QStringList arguments{kind};
    Terminal terminal;
    if (kind == QLatin1String("write") || kind == QLatin1String("program"))
        arguments << files_.settings(part[1]);
    if (kind == QLatin1String("program"))
        arguments << QStringLiteral("--count") << QStringLiteral("1");
    if (kind == QLatin1String("flash")) {
        arguments << files_.package(part[1]);
        if (part[2] == QLatin1String("backup"))
            // One backup file for every update: each replaces the one before.
            arguments << QStringLiteral("--backup") << backups_.filePath(QStringLiteral("backup.svo"))
                      << QStringLiteral("--force");
        else
            arguments << QStringLiteral("--no-backup");
    }
    if (kind == QLatin1String("flash") || kind == QLatin1String("default")) {
        const QString& answer = part.constLast();
        if (answer == QLatin1String("yes"))
            arguments << QStringLiteral("--yes");
        if (answer.startsWith(QLatin1String("tty")))
            terminal = {true, {answer == QLatin1String("ttyyes") ? QStringLiteral("y") : QStringLiteral("n")}};
    }
    arguments << QStringLiteral("--timeout") << (servoComes ? kLongWait : kShortWait);

    sent_.clear();
    unpluggedDuringCommand_ = false;
    // The user's Ctrl-C for a batch that waits for a servo that will not come.
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [] { ::kill(::getpid(), SIGINT); });
    // Without an adapter the batch gives up by itself after its timeout.
    if (kind == QLatin1String("program") && adapter_ != nullptr)
        stop.start(!servoComes ? kStopNoServoMs : unplugArmed_ ? kStopUnpluggedMs : kStopStuckMs);
    const CliRun run = RunCli(sim_, arguments, terminal, {}, nullptr, [](int) {});
    stop.stop();
    QCoreApplication::processEvents();

    checkCommand(part, run.exitCode, before, servoNow());
    if (broken_ && !run.err.isEmpty())
        broken_->detail += QStringLiteral(" (stderr: %1)").arg(run.err.trimmed());
    if (adapter_ != nullptr)
        adapter_->clearFaults();
    faultArmed_ = false;
    unplugArmed_ = false;
}

// The exit status of a command on a bench without faults, where the documentation tells it.
std::optional<int> CliUser::expectedExit(const QStringList& part, const QString& servoKind) const
{
    const QString& kind = part[0];
    const bool plugged = adapter_ != nullptr;
    const bool noServo = servoKind == QLatin1String("gone") || servoKind == QLatin1String("none");
    const bool compact = servoKind == QLatin1String("855");
    if (kind == QLatin1String("write") || kind == QLatin1String("program")) {
        const QString& file = part[1];
        if (refusedFile(file))
            return exitcode::kBadInput;
        if (!plugged)
            return exitcode::kNoAdapter;
        if (servoKind == QLatin1String("gone"))
            return kind == QLatin1String("program") ? exitcode::kInterrupted : exitcode::kNoServo;
        // A servo without a page, and a file of another model than the servo's, are refused.
        if (servoKind == QLatin1String("760") || servoKind == QLatin1String("none") ||
            servoKind == QLatin1String("860"))
            return exitcode::kBadInput;
        const QString own = compact ? QStringLiteral("855") : QStringLiteral("850");
        if (!file.endsWith(own))
            return exitcode::kBadInput;
        return exitcode::kOk;
    }
    if (kind == QLatin1String("default")) {
        if (!plugged)
            return exitcode::kNoAdapter;
        if (noServo)
            return exitcode::kNoServo;
        if (servoKind != QLatin1String("850") && servoKind != QLatin1String("860"))
            return exitcode::kBadInput; // a servo that cannot restore its factory settings
        return part[1] == QLatin1String("yes") || part[1] == QLatin1String("ttyyes") ? exitcode::kOk
                                                                                     : exitcode::kBadInput;
    }
    // flash
    const QString& package = part[1];
    if (refusedFile(package))
        return exitcode::kBadInput;
    if (!plugged)
        return exitcode::kNoAdapter;
    const bool backup = part[2] == QLatin1String("backup");
    if (noServo && backup)
        return exitcode::kNoServo;
    if (servoKind == QLatin1String("gone"))
        return exitcode::kFailed; // no bootloader answers
    const auto model = files_.packageModel.find(package);
    if (model == files_.packageModel.end() || Fixtures::servo(servoKind).modelId != model->second)
        return exitcode::kBadInput; // a package for another model
    if (servoKind == QLatin1String("none"))
        return part[3] == QLatin1String("yes") || part[3] == QLatin1String("ttyyes") ? exitcode::kOk
                                                                                     : exitcode::kBadInput;
    return exitcode::kOk;
}

void CliUser::checkCommand(const QStringList& part, int exitCode, const std::optional<SimServo>& before,
                           const std::optional<SimServo>& after)
{
    const QString& kind = part[0];
    // Every status a command ends with is one of the documented table.
    if (!kDocumented.contains(exitCode))
        breach(QStringLiteral("exit-documented"), QStringLiteral("exit status %1").arg(exitCode));
    const QString servoKind = before ? servoKind_ : QStringLiteral("gone");
    if (!faultArmed_) {
        if (const std::optional<int> expected = expectedExit(part, servoKind); expected && *expected != exitCode)
            breach(QStringLiteral("exit-as-documented"),
                   QStringLiteral("exit status %1, the table says %2 for servo %3").arg(exitCode).arg(*expected).arg(servoKind));
    }

    std::map<int, int> count;
    int lastGreeting = -1;
    int lastLeave = -1;
    for (int i = 0; i < static_cast<int>(sent_.size()); ++i) {
        const int command = sent_[static_cast<std::size_t>(i)][1];
        ++count[command];
        if (command == proto::kCmdBootGreeting)
            lastGreeting = i;
        if (command == proto::kCmdBootLeave)
            lastLeave = i;
    }
    // Each command sends only what it is there for.
    if (count[proto::kCmdWriteBlock] > 0 && kind != QLatin1String("write") && kind != QLatin1String("program"))
        breach(QStringLiteral("write-only-from-write"), QStringLiteral("command 203 from ") + kind);
    if (count[proto::kCmdRestoreDefaults] > 0 && kind != QLatin1String("default"))
        breach(QStringLiteral("default-only-from-default"), QStringLiteral("command 90 from ") + kind);
    if (count[proto::kCmdBootProgram] > 0 && kind != QLatin1String("flash"))
        breach(QStringLiteral("flash-only-from-flash"), QStringLiteral("command 130 from ") + kind);
    // A servo left in its bootloader does nothing but wait for firmware.
    if (lastGreeting > lastLeave && !unpluggedDuringCommand_)
        breach(QStringLiteral("bootloader-left"), QStringLiteral("a greeted bootloader was not left"));
    if (!before || !after)
        return;
    // A refused command changes nothing.
    const bool refused = exitCode == exitcode::kBadInput || exitCode == exitcode::kNoAdapter ||
                         exitCode == exitcode::kNoServo;
    if (refused && !faultArmed_ && (after->memory != before->memory || after->flash != before->flash))
        breach(QStringLiteral("refused-changes-nothing"), QStringLiteral("exit status %1 changed the servo").arg(exitCode));

    if (kind == QLatin1String("write") || kind == QLatin1String("program")) {
        // Only the block, and only as the file says over the servo's own bytes.
        ParamBlockBytes expected = before->memory;
        if (!refusedFile(part[1])) {
            const settings::SettingsSource source = settings::LoadSettingsFile(files_.settings(part[1]), std::nullopt);
            const Family family = before->typeCode == 4 ? Family::Compact855
                                  : before->typeCode == 3 ? Family::Full850
                                  : before->typeCode == 2 ? Family::Legacy760
                                                          : Family::None;
            settings::Store(settings::Show(family, source.block), expected);
        }
        for (int i = 0; i < kParamBlockSize; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (after->memory[at] != before->memory[at] && after->memory[at] != expected[at]) {
                breach(QStringLiteral("write-only-as-file-says"), QStringLiteral("byte %1 became %2").arg(i).arg(after->memory[at]));
                break;
            }
        }
        if (exitCode == exitcode::kOk && after->memory != expected)
            breach(QStringLiteral("write-only-as-file-says"), QStringLiteral("exit 0 but the servo does not hold the file's settings"));
    } else if (kind == QLatin1String("default")) {
        if (after->memory != before->memory && after->memory != before->factory)
            breach(QStringLiteral("default-only-factory"), QStringLiteral("the block became neither its own nor the factory's"));
        if (exitCode == exitcode::kOk && after->memory != before->factory)
            breach(QStringLiteral("default-only-factory"), QStringLiteral("exit 0 without the factory block"));
    } else if (kind == QLatin1String("flash")) {
        if (after->memory != before->memory)
            breach(QStringLiteral("flash-keeps-block"), QStringLiteral("flash changed the parameter block"));
        const bool flashed = after->written != before->written || after->erases != before->erases;
        const auto model = files_.packageModel.find(part[1]);
        const bool sound = model != files_.packageModel.end() && model->second == before->modelId;
        const bool confirmed = part[3] == QLatin1String("yes") || part[3] == QLatin1String("ttyyes");
        const bool named = servoKind_ != QLatin1String("none");
        if (flashed && !sound)
            breach(QStringLiteral("flash-only-sound-package"),
                   QStringLiteral("the flash changed with the package ") + part[1]);
        if (flashed && !named && !confirmed)
            breach(QStringLiteral("flash-only-after-yes"), QStringLiteral("a servo of unknown model flashed unasked"));
        if (exitCode == exitcode::kOk && (!flashed || !after->leftBootloader))
            breach(QStringLiteral("flash-done-when-0"), QStringLiteral("exit 0 without a flashed servo out of its bootloader"));
    }
}

std::optional<Broken> CliUser::check()
{
    return broken_;
}

} // namespace

std::unique_ptr<randomuser::User> NewCliUser()
{
    return std::make_unique<CliUser>();
}

TEST(RandomUser, Cli)
{
    randomuser::RunUsers(QStringLiteral("RandomUser.Cli"), NewCliUser);
}
