#include "cli/Cli.h"

#include "cli/Batch.h"
#include "cli/ExitCode.h"
#include "cli/FlashProgress.h"
#include "cli/Interrupt.h"
#include "cli/ServoLink.h"
#include "cli/WriteVerified.h"
#include "cipher/XAes.h"
#include "firmware/Package.h"
#include "params/SettingsFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include <vector>

using namespace settings;

namespace {

QString padded(const QString& key, const QString& value, int width)
{
    return key.leftJustified(width) + QLatin1String("  ") + value;
}

QJsonObject identityJson(const ServoInfo& info, const ParamBlockBytes* block)
{
    QJsonObject o;
    o.insert(QStringLiteral("family"), FamilyNumber(info.family));
    o.insert(QStringLiteral("name"), info.name);
    o.insert(QStringLiteral("production_date"), block != nullptr ? IsoProductionDate(*block) : QString());
    o.insert(QStringLiteral("firmware_version"), info.version);
    o.insert(QStringLiteral("factory_restore_allowed"), info.defaultRestoreAllowed);
    return o;
}

// The backup's name: the servo's name and the time, in characters every file system takes.
QString defaultBackupPath(const QString& servoName)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/backups");
    QString name = servoName.trimmed();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("servo");
    const QString stem = dir + QLatin1Char('/') + name + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = stem + QStringLiteral(".svo");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.svo").arg(n);
    return path;
}

// The firmware update's questions: the package named on the command line, the confirmation asked
// on the terminal (or given by --yes), and whether to abandon the transfer.
class FlashPrompts final : public UpdatePrompts {
public:
    // Signals it takes to abandon a transfer under way: one or two may be a reflex, and a servo
    // without firmware costs more than waiting for the transfer to end.
    static constexpr int kSignalsToAbandon = 3;

    FlashPrompts(QString package, std::function<bool(const QString&)> confirm, const InterruptWatch& interrupt,
                 std::function<void()> firstSignal)
        : package_(std::move(package))
        , confirm_(std::move(confirm))
        , interrupt_(interrupt)
        , firstSignal_(std::move(firstSignal))
    {
    }
    QString choosePackage() override { return package_; }
    // A signal during the question counts as no: nothing has been programmed yet.
    bool confirm(const QString& question) override
    {
        const bool yes = confirm_(question);
        interruptedQuestion_ = interrupt_.count() > 0;
        return yes && !interruptedQuestion_;
    }
    bool stopRequested() override
    {
        const int caught = interrupt_.count();
        if (caught > 0 && !warned_) {
            warned_ = true;
            firstSignal_();
        }
        abandoned_ = caught >= kSignalsToAbandon;
        return abandoned_;
    }
    bool abandoned() const { return abandoned_; }
    bool interruptedQuestion() const { return interruptedQuestion_; }

private:
    QString package_;
    std::function<bool(const QString&)> confirm_;
    const InterruptWatch& interrupt_;
    std::function<void()> firstSignal_;
    bool warned_ = false;
    bool abandoned_ = false;
    bool interruptedQuestion_ = false;
};

} // namespace

Cli::Cli(Options options, HidDeviceController& controller, Console& console, ServoDone servoDone)
    : options_(std::move(options))
    , controller_(controller)
    , console_(console)
    , servoDone_(std::move(servoDone))
{
}

int Cli::run()
{
    const std::map<QString, int (Cli::*)()> commands{
        {QStringLiteral("list"), &Cli::list},       {QStringLiteral("info"), &Cli::info},
        {QStringLiteral("read"), &Cli::read},       {QStringLiteral("write"), &Cli::write},
        {QStringLiteral("default"), &Cli::restoreDefaults}, {QStringLiteral("diff"), &Cli::diff},
        {QStringLiteral("flash"), &Cli::flash},     {QStringLiteral("program"), &Cli::program},
    };
    return (this->*commands.at(options_.command))();
}

void Cli::print(const QString& line)
{
    console_.out(line + QLatin1Char('\n'));
}

void Cli::printJson(const QJsonObject& object)
{
    console_.out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
}

int Cli::fail(int exitCode, const QString& message, const QStringList& details)
{
    console_.err(QStringLiteral("servoprog-cli: ") + message + QLatin1Char('\n'));
    if (options_.json) {
        QJsonObject error{{QStringLiteral("error"), message}, {QStringLiteral("exit_code"), exitCode}};
        if (!details.isEmpty())
            error.insert(QStringLiteral("details"), QJsonArray::fromStringList(details));
        printJson(error);
    } else {
        for (const QString& line : details)
            print(line);
    }
    return exitCode;
}

int Cli::connectServo(ServoLink& link)
{
    const QDeadlineTimer deadline(static_cast<qint64>(options_.timeoutSeconds * 1000));
    if (const int code = link.connectAdapter(deadline, options_.timeoutSeconds))
        return fail(code, link.error());
    if (const int code = link.waitForServo(deadline, options_.timeoutSeconds))
        return fail(code, link.error());
    return exitcode::kOk;
}

bool Cli::confirm(const QString& question, const QString& refusal)
{
    if (options_.yes)
        return true;
    if (!console_.inIsTerminal) {
        fail(exitcode::kBadInput, refusal + QStringLiteral(": confirm on a terminal or pass --yes"));
        return false;
    }
    console_.err(question + QStringLiteral(" [y/N] "));
    const QString answer = console_.readLine().value_or(QString()).trimmed().toLower();
    if (answer == QLatin1String("y") || answer == QLatin1String("yes"))
        return true;
    fail(exitcode::kBadInput, refusal + QStringLiteral(": cancelled"));
    return false;
}

int Cli::list()
{
    // The controller announces the devices already present once the event loop runs.
    std::vector<HidDevice*> adapters;
    QObject scope;
    QObject::connect(&controller_, &HidDeviceController::arrival, &scope, [&adapters](HidDevice* d) {
        const bool adapter = d->vendorId() == kAdapterVendorId && d->productId() == kAdapterProductId;
        if (adapter && std::find(adapters.begin(), adapters.end(), d) == adapters.end())
            adapters.push_back(d);
    }, Qt::DirectConnection);
    QObject::connect(&controller_, &HidDeviceController::deviceUnplug, &scope, [&adapters](HidDevice* d) {
        std::erase(adapters, d);
    }, Qt::DirectConnection);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (adapters.empty())
        return fail(exitcode::kNoAdapter, QStringLiteral("no adapter found"));

    QJsonArray list;
    for (HidDevice* d : adapters) {
        QString why;
        if (HidDevice* taken = controller_.checkOut(d))
            controller_.checkIn(taken);
        else
            why = controller_.lastError().isEmpty() ? QStringLiteral("in use") : controller_.lastError();
        list.append(QJsonObject{{QStringLiteral("path"), d->devicePath()},
                                {QStringLiteral("product"), d->productName()},
                                {QStringLiteral("can_open"), why.isEmpty()},
                                {QStringLiteral("error"), why.isEmpty() ? QJsonValue() : QJsonValue(why)}});
    }
    if (options_.json) {
        printJson({{QStringLiteral("adapters"), list}});
        return exitcode::kOk;
    }
    int width = 4;
    for (const QJsonValue& a : list)
        width = std::max<int>(width, static_cast<int>(a[QStringLiteral("path")].toString().size()));
    for (const QJsonValue& a : list) {
        const QString status = a[QStringLiteral("can_open")].toBool() ? QStringLiteral("can be opened")
                                                                      : a[QStringLiteral("error")].toString();
        print(padded(a[QStringLiteral("path")].toString(), a[QStringLiteral("product")].toString(), width) +
              QStringLiteral("  ") + status);
    }
    return exitcode::kOk;
}

int Cli::info()
{
    ServoLink link(controller_, options_.adapterPath, sleep_);
    if (const int code = connectServo(link))
        return code;
    const ServoInfo info = link.session().info();
    const std::optional<ParamBlockBytes>& block = link.session().servoBlock();
    if (options_.json) {
        printJson(identityJson(info, block ? &*block : nullptr));
        return exitcode::kOk;
    }
    const int width = 16;
    print(padded(QStringLiteral("family"), QString::number(FamilyNumber(info.family)), width));
    print(padded(QStringLiteral("name"), info.name, width));
    print(padded(QStringLiteral("production date"), info.productionDate, width));
    print(padded(QStringLiteral("firmware version"), info.version, width));
    print(padded(QStringLiteral("factory restore"),
                 info.defaultRestoreAllowed ? QStringLiteral("allowed") : QStringLiteral("not allowed"), width));
    return exitcode::kOk;
}

int Cli::read()
{
    ServoLink link(controller_, options_.adapterPath, sleep_);
    if (const int code = connectServo(link))
        return code;
    ServoSession& session = link.session();
    const CommandResult result = session.read();
    if (!result.ok())
        return fail(ExitCodeOf(result), result.line);
    const ParamBlockBytes block = *session.servoBlock();
    const Family family = session.family();
    const ServoDescription servo = DescribeBlock(block, session.info().version);

    if (!options_.output.isEmpty()) {
        try {
            SaveSettingsFile(options_.output, family, block, servo);
        } catch (const SettingsError& e) {
            return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
        }
        if (options_.json)
            printJson({{QStringLiteral("written"), options_.output}});
        else
            print(QStringLiteral("written to ") + options_.output);
        return exitcode::kOk;
    }
    if (options_.json) {
        console_.out(QString::fromUtf8(ToJson(family, block, servo)));
        return exitcode::kOk;
    }
    const std::vector<SettingItem> items = Items(Show(family, block));
    int width = 16;
    for (const SettingItem& it : items)
        width = std::max(width, static_cast<int>(it.key.size()));
    print(padded(QStringLiteral("family"), QString::number(FamilyNumber(family)), width));
    print(padded(QStringLiteral("name"), servo.name, width));
    print(padded(QStringLiteral("production date"), session.info().productionDate, width));
    print(padded(QStringLiteral("firmware version"), servo.firmwareVersion, width));
    for (const SettingItem& it : items)
        print(padded(it.key, it.shown, width));
    if (items.empty())
        print(padded(QStringLiteral("raw"),
                     QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(block.data()), kParamBlockSize).toHex()),
                     width));
    return exitcode::kOk;
}

int Cli::write()
{
    const QString path = options_.operands.at(0);
    SettingsSource source;
    try {
        // A .svo file's settings are checked once the servo tells which family they are read as.
        source = LoadSettingsFile(path, std::nullopt);
    } catch (const SettingsError& e) {
        return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
    }
    ServoLink link(controller_, options_.adapterPath, sleep_);
    if (const int code = connectServo(link))
        return code;
    const WriteOutcome outcome = WriteVerified(link.session(), source, path);
    if (outcome.exitCode != exitcode::kOk)
        return fail(outcome.exitCode, outcome.error, outcome.details);
    if (options_.json)
        printJson({{QStringLiteral("result"), QStringLiteral("verified")}});
    else
        print(QStringLiteral("verified"));
    return exitcode::kOk;
}

int Cli::restoreDefaults()
{
    ServoLink link(controller_, options_.adapterPath, sleep_);
    if (const int code = connectServo(link))
        return code;
    ServoSession& session = link.session();
    if (!session.info().defaultRestoreAllowed)
        return fail(exitcode::kFailed, QStringLiteral("this servo cannot restore its factory settings (only family-850 "
                                                      "servos made in May 2020 or later can)"));
    if (!confirm(QStringLiteral("Restore the factory settings of servo %1?").arg(session.info().name.trimmed()),
                 QStringLiteral("factory restore not done")))
        return exitcode::kBadInput;
    const CommandResult result = session.restoreDefaults();
    if (result.status == CommandStatus::NotReady)
        return fail(exitcode::kFailed, QStringLiteral("the adapter is not ready"));
    if (!result.ok())
        return fail(exitcode::kFailed, result.line);
    if (options_.json)
        printJson({{QStringLiteral("result"), QStringLiteral("restored")}, {QStringLiteral("line"), result.line}});
    else
        print(result.line);
    return exitcode::kOk;
}

int Cli::diff()
{
    const QString kServo = QStringLiteral("servo");
    std::array<SettingsSource, 2> sides;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const QString& operand = options_.operands.at(static_cast<qsizetype>(i));
        if (operand == kServo)
            continue;
        try {
            sides[i] = LoadSettingsFile(operand, std::nullopt);
        } catch (const SettingsError& e) {
            return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
        }
    }
    std::optional<ServoLink> link;
    if (options_.operands.contains(kServo)) {
        link.emplace(controller_, options_.adapterPath, sleep_);
        if (const int code = connectServo(*link))
            return code;
        const CommandResult result = link->session().read();
        if (!result.ok())
            return fail(ExitCodeOf(result), result.line);
        for (std::size_t i = 0; i < sides.size(); ++i) {
            if (options_.operands.at(static_cast<qsizetype>(i)) == kServo)
                sides[i] = {link->session().family(), *link->session().servoBlock()};
        }
    }
    // A .svo file is read as the family of the other side, else as --family, else as 850.
    const Family fallback = sides[0].family.value_or(sides[1].family.value_or(options_.family.value_or(Family::Full850)));
    const Family a = sides[0].family.value_or(fallback);
    const Family b = sides[1].family.value_or(fallback);
    for (std::size_t i = 0; i < sides.size(); ++i) {
        if (sides[i].family)
            continue;
        try {
            CheckConfigSettings(sides[i].block, fallback, options_.operands.at(static_cast<qsizetype>(i)));
        } catch (const SettingsError& e) {
            return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
        }
    }

    QStringList lines;
    QJsonArray differences;
    if (a != b) {
        lines << QStringLiteral("family: %1 -> %2").arg(FamilyNumber(a)).arg(FamilyNumber(b));
        differences.append(QJsonObject{{QStringLiteral("key"), QStringLiteral("family")},
                                       {QStringLiteral("a"), FamilyNumber(a)},
                                       {QStringLiteral("b"), FamilyNumber(b)}});
    } else if (Show(a, sides[0].block).hasPage()) {
        for (const SettingChange& change : Differences(Show(a, sides[0].block), Show(b, sides[1].block))) {
            lines << ChangeLine(change);
            differences.append(QJsonObject{{QStringLiteral("key"), change.key},
                                           {QStringLiteral("a"), change.before ? change.before->value : QJsonValue()},
                                           {QStringLiteral("b"), change.after ? change.after->value : QJsonValue()}});
        }
    } else {
        lines = ByteChangeLines(sides[0].block, sides[1].block);
        for (const QString& line : lines)
            differences.append(QJsonObject{{QStringLiteral("key"), line.section(QLatin1Char(':'), 0, 0)}});
    }
    if (options_.json)
        printJson({{QStringLiteral("equal"), lines.isEmpty()}, {QStringLiteral("differences"), differences}});
    else
        for (const QString& line : lines)
            print(line);
    return lines.isEmpty() ? exitcode::kOk : exitcode::kDiffers;
}

int Cli::flash()
{
    const QString package = options_.operands.at(0);
    // From here on a signal is the user's to decide on: before the bootloader is entered it stops
    // at once; once a transfer is under way it runs to its end unless asked three times.
    InterruptWatch interrupt;
    const auto stopped = [&interrupt] { return interrupt.count() > 0; };
    const auto stoppedBeforeUpdate = [this] {
        return fail(exitcode::kInterrupted,
                    QStringLiteral("interrupted before the firmware update began: nothing was sent to the bootloader"));
    };
    TXAes cipher;
    // The whole package is read and checked before the adapter is even looked for; the update
    // checks it again, as it does for the window.
    try {
        const std::optional<QStringList> lines = firmware::LoadPackageLines(cipher, package);
        if (!firmware::ParsePackageHeader(*lines).hasMarker)
            return fail(exitcode::kBadInput, QStringLiteral("%1: the header line has no \"@\"").arg(package));
    } catch (const firmware::PackageError& e) {
        return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
    }

    ServoLink link(controller_, options_.adapterPath, sleep_);
    link.stopWaitingWhen(stopped);
    ServoSession& session = link.session();
    const QDeadlineTimer deadline(static_cast<qint64>(options_.timeoutSeconds * 1000));
    if (const int code = link.connectAdapter(deadline, options_.timeoutSeconds))
        return code == exitcode::kInterrupted ? stoppedBeforeUpdate() : fail(code, link.error());
    const int servoFound = link.waitForServo(deadline, options_.timeoutSeconds);
    if (servoFound == exitcode::kInterrupted)
        return stoppedBeforeUpdate();
    if (servoFound == exitcode::kNoAdapter)
        return fail(servoFound, link.error());

    QString backup;
    if (!options_.noBackup) {
        if (servoFound != exitcode::kOk || !session.servoBlock())
            session.read();
        if (stopped())
            return stoppedBeforeUpdate();
        if (servoFound != exitcode::kOk || !session.servoBlock())
            return fail(servoFound != exitcode::kOk ? servoFound : exitcode::kFailed,
                        QStringLiteral("the parameter block cannot be read for a backup (%1); pass --no-backup to "
                                       "flash without one")
                            .arg(servoFound != exitcode::kOk ? link.error() : QStringLiteral("no servo identified")));
        backup = options_.backup.isEmpty() ? defaultBackupPath(session.info().name) : options_.backup;
        try {
            QDir().mkpath(QFileInfo(backup).absolutePath());
            const ParamBlockBytes block = *session.servoBlock();
            SaveSettingsFile(backup, session.family(), block, DescribeBlock(block, session.info().version));
        } catch (const SettingsError& e) {
            return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
        }
        if (options_.json)
            printJson({{QStringLiteral("backup"), backup}});
        else
            print(QStringLiteral("backup: ") + backup);
    }
    if (stopped())
        return stoppedBeforeUpdate();

    FlashProgress progress(console_, options_.json);
    QObject::connect(&session, &ServoSession::lineAdded, &link, [&progress](const QString& line) { progress.line(line); });
    QObject::connect(&session, &ServoSession::lastLineReplaced, &link,
                     [&progress](const QString& line) { progress.replaced(line); });
    bool refused = false;
    FlashPrompts prompts(
        package,
        [this, &refused](const QString& question) {
            refused = !confirm(question, QStringLiteral("the servo's model cannot be told; the update needs confirmation"));
            return !refused;
        },
        interrupt,
        [this, &progress] {
            progress.finish();
            console_.err(QStringLiteral("finishing the firmware update: stopping now would leave the servo without "
                                        "firmware\n"));
        });
    bool updated = false;
    try {
        updated = session.updateFirmware(cipher, prompts);
    } catch (const firmware::PackageError& e) {
        progress.finish();
        return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
    }
    progress.finish();
    if (prompts.abandoned())
        return fail(exitcode::kInterrupted,
                    QStringLiteral("the firmware update was stopped: the servo has no working firmware; flash it again"));
    if (prompts.interruptedQuestion())
        return fail(exitcode::kInterrupted,
                    QStringLiteral("interrupted at the confirmation: the update was not begun; the servo keeps its "
                                   "firmware"));
    if (refused)
        return exitcode::kBadInput;
    if (!updated)
        return fail(exitcode::kFailed, progress.lastLine());
    if (options_.json)
        printJson({{QStringLiteral("result"), QStringLiteral("updated")}, {QStringLiteral("backup"), backup}});
    return exitcode::kOk;
}

int Cli::program()
{
    SettingsSource source;
    try {
        // A .svo file's settings are checked for each servo, as the family of that servo.
        source = LoadSettingsFile(options_.operands.at(0), std::nullopt);
    } catch (const SettingsError& e) {
        return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
    }
    Batch batch(*this, controller_, options_, source, servoDone_);
    return batch.run();
}
