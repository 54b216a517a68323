#include "session/ServoSession.h"
#include "common/StatusLines.h"

#include "link/Protocol.h"
#include "link/ServoIdentity.h"
#include "params/ConfigFile.h"
#include "params/SettingsFile.h"

namespace {

// Only these families have a page whose settings are shown and stored.
bool hasSettingsPage(Family family)
{
    return family == Family::Full850 || family == Family::Compact855;
}

IdentityFields versionField(const QString& version)
{
    IdentityFields fields;
    fields.version = version;
    return fields;
}

IdentityFields nameAndDateFields(const QString& name, const QString& productionDate)
{
    IdentityFields fields;
    fields.name = name;
    fields.productionDate = productionDate;
    return fields;
}

} // namespace

// The firmware update's view of the session: its lines go to the status log, its questions to
// the front end's prompts.
class ServoSession::UpdateHostAdapter final : public firmware::UpdateHost {
public:
    UpdateHostAdapter(ServoSession& session, UpdatePrompts& prompts)
        : session_(session)
        , prompts_(prompts)
    {
    }

    void addLine(const QString& line) override
    {
        lastLine_ = line;
        emit session_.lineAdded(line);
    }
    void replaceLastLine(const QString& line) override { emit session_.lastLineReplaced(line); }
    void repaintLog() override { emit session_.logRepaintWanted(); }
    void transferProgressed(int percent) override { emit session_.updateProgressed(percent); }
    QString choosePackage() override
    {
        const QString path = prompts_.choosePackage();
        if (session_.recorder_)
            session_.recorder_->packageChosen(path);
        return path;
    }
    bool confirm(const QString& question) override { return prompts_.confirm(question); }
    bool stopRequested() override { return prompts_.stopRequested(); }
    // The update's last status-log line but the progress.
    const QString& lastLine() const { return lastLine_; }
    void runRead() override { session_.read(); }
    firmware::KnownServo knownServo() const override
    {
        return {session_.servo_.family, session_.info_.name, session_.servo_.pollBusy};
    }

private:
    ServoSession& session_;
    UpdatePrompts& prompts_;
    QString lastLine_;
};

ServoSession::ServoSession(HidDeviceController& controller, QObject* parent)
    : QObject(parent)
    , controller_(controller)
{
}

ServoSession::~ServoSession()
{
    if (exchange_.adapter() != nullptr)
        controller_.checkIn(exchange_.adapter());
}

void ServoSession::recordInto(HistoryStore& store, FrontEnd frontEnd)
{
    recorder_ = std::make_unique<HistoryRecorder>(store, frontEnd);
}

ServoSession::Operation::Operation(ServoSession& session, std::optional<HistoryCommand> command)
    : session_(session)
{
    if (session_.recorder_)
        session_.recorder_->begin(command,
                                  session_.exchange_.adapter() != nullptr ? session_.exchange_.adapter()->devicePath()
                                                                          : QString(),
                                  session_.historyServo());
}

ServoSession::Operation::~Operation()
{
    if (session_.recorder_)
        session_.recorder_->end();
}

CommandResult ServoSession::Operation::finish(const CommandResult& result)
{
    if (session_.recorder_)
        session_.recorder_->result(result.ok(), result.status != CommandStatus::NotReady, result.line);
    return result;
}

HistoryServo ServoSession::historyServo() const
{
    return {servo_.family, info_.name.trimmed(), servoBlock_ ? settings::IsoProductionDate(*servoBlock_) : QString(),
            info_.version};
}

HistoryServo ServoSession::historyServo(const ParamBlockBytes& block) const
{
    return {servo_.family, ServoNameOf(block).trimmed(), settings::IsoProductionDate(block), info_.version};
}

void ServoSession::recordBlock(const ParamBlockBytes& block)
{
    if (recorder_)
        recorder_->blockSeen(block, historyServo(block));
}

ServoInfo ServoSession::info() const
{
    ServoInfo info = info_;
    info.family = servo_.family;
    return info;
}

CommandResult ServoSession::report(CommandStatus status, const QString& line)
{
    if (!line.isEmpty())
        emit lineAdded(line);
    return {status, line};
}

void ServoSession::deviceArrived(HidDevice* device)
{
    if (!IsAdapter(*device))
        return;
    if (exchange_.adapter() == nullptr) {
        if (HidDevice* adapter = controller_.checkOutById(kAdapterVendorId, kAdapterProductId))
            exchange_.attach(*adapter);
    }
    if (exchange_.adapter() != nullptr) {
        connectAdapter();
        servo_.servoWasPresent = false;
        servo_.servoPresent = false;
        return;
    }
    disconnectAdapter();
    emit pollTimerWanted(false);
    // An adapter that is there but cannot be opened must not fail silently.
    const QString why = controller_.lastError();
    if (!why.isEmpty())
        emit lineAdded(why);
}

void ServoSession::deviceRemoved(HidDevice* device)
{
    if (device == nullptr || device != exchange_.adapter())
        return;
    exchange_.setReady(false);
    emit pollTimerWanted(false);
    controller_.checkIn(device);
    disconnectAdapter();
    exchange_.detach();
}

void ServoSession::connectAdapter()
{
    adapterPrepared_ = prepareAdapter();
    if (!adapterPrepared_)
        return;
    exchange_.setReady(true);
    servoBlock_.reset();
    emit logCleared();
    emit lineAdded(lines::AdapterInfo(exchange_.adapter()->productName()));
    emit lineAdded(lines::kAdapterPlugIn);
    emit linkChanged(true);
    emit pollTimerWanted(true);
}

bool ServoSession::prepareAdapter()
{
    switch (PrepareAdapterMode(exchange_)) {
    case Preparation::Ready:
        return true;
    case Preparation::Switched:
        emit lineAdded(lines::kInitialRead);
        return true;
    case Preparation::Failed:
        break;
    }
    return false;
}

void ServoSession::disconnectAdapter()
{
    exchange_.setReady(false);
    emit linkChanged(false);
    if (adapterPrepared_)
        emit lineAdded(lines::kAdapterRemove);
    servo_.servoWasPresent = false;
    servo_.servoPresent = false;
    // The identity shown is emptied: whatever servo is behind the adapter when it comes back is
    // unknown until a poll or READ names it, so WRITE has no model to write into.
    servo_.family = Family::None;
    resetIdentity();
}

void ServoSession::resetIdentity()
{
    info_ = {};
    emit identityReset();
}

void ServoSession::poll()
{
    const std::optional<PollOutcome> outcome = poll_.run(exchange_, servo_);
    if (!outcome)
        return;
    if (outcome->classified)
        emit pageChosen(servo_.family);
    if (outcome->pluggedIn)
        showPluggedInServo(*outcome);
    if (outcome->removed)
        emit lineAdded(lines::kServoRemove);
}

void ServoSession::showPluggedInServo(const PollOutcome& outcome)
{
    emit lineAdded(lines::kServoPlugIn);
    const IdentityPanel panel =
        servo_.family == Family::Compact855 ? IdentityPanel::Compact : IdentityPanel::Full;
    info_.version = VersionText(outcome.identity);
    emit identityShown(panel, versionField(info_.version));
    if (!outcome.blockRead)
        return;
    servoBlock_ = outcome.block;
    info_.name = ServoNameOf(outcome.block);
    info_.productionDate = ProductionDateOf(outcome.block);
    info_.defaultRestoreAllowed = servo_.family == Family::Full850 && DefaultRestoreAllowed(outcome.block);
    emit identityShown(panel, nameAndDateFields(info_.name, info_.productionDate));
    emit defaultRestoreAllowedChanged(info_.defaultRestoreAllowed);
    emit blockShown(servo_.family, outcome.block);
}

CommandResult ServoSession::read()
{
    Operation operation(*this, HistoryCommand::Read);
    return operation.finish(readServo());
}

CommandResult ServoSession::readServo()
{
    if (!exchange_.isReady() || servo_.pollBusy)
        return report(CommandStatus::NotReady, lines::kReadNoAdapter);
    IdentityReply id{};
    const bool identified = exchange_.readBlock(proto::kCmdIdentity, 0, id.data(), id.size());
    const Family family = identified ? ReadFamily(id) : Family::None;
    if (family == Family::None) {
        servo_.family = Family::None;
        // The identity is emptied, so a servo the poll finds next is shown as a plug-in shows it;
        // until then WRITE has no model to write into.
        servo_.servoWasPresent = false;
        servo_.servoPresent = false;
        resetIdentity();
        return report(CommandStatus::NoServo, lines::kReadNoServo);
    }
    servo_.family = family;
    // The page of the family READ found, as a poll shows it: WRITE stores from the page of the
    // servo's family, so the page shown must be that one.
    emit pageChosen(family);
    // READ shows the version on the parameter page's panel, whatever the family.
    info_.version = VersionText(id);
    emit identityShown(IdentityPanel::Full, versionField(info_.version));

    exchange_.pause(proto::kBlockPauseMs);
    ParamBlockBytes block{};
    if (!exchange_.readBlock(proto::kCmdReadBlock, 0, block.data(), kParamBlockSize))
        return report(CommandStatus::Failed, lines::kReadFailed);
    servoBlock_ = block;
    info_.productionDate = ProductionDateOf(block);
    recordBlock(block);
    if (!hasSettingsPage(family))
        return {CommandStatus::Done, {}};

    info_.name = ServoNameOf(block);
    info_.defaultRestoreAllowed = family == Family::Full850 && DefaultRestoreAllowed(block);
    if (family == Family::Full850)
        emit identityShown(IdentityPanel::Full, nameAndDateFields(info_.name, info_.productionDate));
    emit defaultRestoreAllowedChanged(info_.defaultRestoreAllowed);
    emit blockShown(family, block);
    return report(CommandStatus::Done, lines::kReadDone);
}

CommandResult ServoSession::write(const BlockStore& store)
{
    Operation operation(*this, HistoryCommand::Write);
    return operation.finish(writeServo(store));
}

CommandResult ServoSession::writeServo(const BlockStore& store)
{
    if (!exchange_.isReady() || servo_.family == Family::None || servo_.pollBusy)
        return report(CommandStatus::NotReady, lines::kWriteNoAdapter);
    // The block is read afresh so that every byte the editor does not own goes back as the servo
    // holds it.
    ParamBlockBytes fresh{};
    if (!exchange_.readBlock(proto::kCmdReadBlock, 0, fresh.data(), kParamBlockSize))
        return report(CommandStatus::Failed, lines::kWriteReadFailed);
    recordBlock(fresh);
    // The page shows one servo's settings; a servo plugged in since, while nothing watched, may be
    // of another model whose bytes mean other things. It is shown instead, and nothing is written.
    const QString shownName = servoBlock_ ? ServoNameOf(*servoBlock_) : info_.name;
    if (ServoNameOf(fresh) != shownName) {
        servo_.servoWasPresent = false;
        servo_.servoPresent = false;
        poll();
        return report(CommandStatus::Failed, lines::kWriteOtherServo);
    }
    block_ = fresh;
    if (hasSettingsPage(servo_.family))
        store(servo_.family, block_);
    if (!exchange_.writeBlock(proto::kCmdWriteBlock, 0, block_.data(), kParamBlockSize))
        return report(CommandStatus::Failed, lines::kWriteFailed);
    if (recorder_)
        recorder_->changeSent(block_);
    return report(CommandStatus::Done, lines::kWriteDone);
}

CommandResult ServoSession::restoreDefaults()
{
    Operation operation(*this, HistoryCommand::Default);
    return operation.finish(restoreServoDefaults());
}

CommandResult ServoSession::restoreServoDefaults()
{
    if (!exchange_.isReady() || servo_.pollBusy)
        return {CommandStatus::NotReady, {}};
    if (recorder_) {
        // The settings about to be replaced, for the record; DEFAULT goes ahead without them.
        ParamBlockBytes before{};
        if (exchange_.readBlock(proto::kCmdReadBlock, 0, before.data(), kParamBlockSize))
            recordBlock(before);
        exchange_.pause(proto::kBlockPauseMs);
    }
    std::uint8_t done = 0;
    const bool answered = exchange_.readBlock(proto::kCmdRestoreDefaults, 0, &done, 1);
    if (answered && done == proto::kDefaultsDone)
        return report(CommandStatus::Done, lines::kDefaultDone);
    return report(CommandStatus::Failed, lines::kDefaultFailed);
}

void ServoSession::openConfig(const QString& path)
{
    ReadConfigFile(path, block_);
    if (hasSettingsPage(servo_.family))
        emit blockShown(servo_.family, block_);
}

void ServoSession::saveConfig(const QString& path, const BlockStore& store)
{
    ConfigFileWriter file(path);
    if (hasSettingsPage(servo_.family))
        store(servo_.family, block_);
    file.write(block_);
}

bool ServoSession::updateFirmware(TXAes& cipher, UpdatePrompts& prompts)
{
    Operation operation(*this, HistoryCommand::Flash);
    const bool reachable = exchange_.isReady() && !servo_.pollBusy;
    // The block the servo held when last seen is what the update may replace.
    if (servoBlock_)
        recordBlock(*servoBlock_);
    UpdateHostAdapter host(*this, prompts);
    emit pollTimerWanted(false);
    const firmware::UpdateOutcome outcome = update_.run(exchange_, cipher, host);
    if (outcome.servoReplaced) {
        // The servo runs new firmware: the poll finds it afresh.
        servo_.pollBusy = false;
        servo_.servoPresent = false;
        servo_.servoWasPresent = false;
        servo_.family = Family::None;
    }
    if (outcome.restartPoll)
        emit pollTimerWanted(true);
    if (!outcome.closingLine.isEmpty())
        host.addLine(outcome.closingLine);
    if (outcome.refusal) {
        operation.finish({CommandStatus::Failed, QString::fromStdString(outcome.refusal->what())});
        throw *outcome.refusal;
    }
    operation.finish({!reachable        ? CommandStatus::NotReady
                      : outcome.updated ? CommandStatus::Done
                                        : CommandStatus::Failed,
                      host.lastLine()});
    return outcome.updated;
}

std::optional<QString> ServoSession::showRecordedBlock(const HistoryServo& servo, const ParamBlockBytes& block)
{
    if (!hasSettingsPage(servo.family))
        return QStringLiteral("servos of family %1 have no settings page").arg(FamilyNumber(servo.family));
    const bool shown = servo_.family != Family::None;
    if (shown && (servo_.family != servo.family || info_.name.trimmed() != servo.name))
        return QStringLiteral("the servo on the adapter is %1 (family %2), the entry is of %3 (family %4): READ that "
                              "servo's own entries")
            .arg(info_.name.trimmed())
            .arg(FamilyNumber(servo_.family))
            .arg(servo.name)
            .arg(FamilyNumber(servo.family));
    block_ = block;
    emit blockShown(servo.family, block_);
    return std::nullopt;
}
