#include "session/ServoSession.h"
#include "common/StatusLines.h"

#include "link/Protocol.h"
#include "link/ServoIdentity.h"
#include "params/ConfigFile.h"
#include "params/SettingsFile.h"

#include <QFileInfo>

#include <utility>

namespace {

// The page READ shows a servo's settings on: READ takes an 855 of any firmware for family 855,
// but the page knows only the firmware the poll accepts.
Family PageFamilyOf(Family family, const IdentityReply& id)
{
    return HasSettingsPage(family) ? PollFamily(id) : Family::None;
}

CommandResult refused(Phrase reason)
{
    return {CommandStatus::Refused, {}, std::move(reason)};
}

// A page's refusal says what the status log says: in English in every language.
CommandResult refusedWithoutPage(const QString& model)
{
    return refused(Phrase::plain(lines::NoSettingsPage(model)));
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
    void changeStarting() override
    {
        if (session_.recorder_)
            session_.recorder_->changeStarting(std::nullopt);
    }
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
    close();
}

void ServoSession::Operation::close()
{
    if (closed_)
        return;
    closed_ = true;
    if (session_.recorder_)
        session_.recorder_->end();
}

std::optional<bool> ServoSession::lastRecorded() const
{
    return recorder_ ? recorder_->lastRecorded() : std::nullopt;
}

CommandResult ServoSession::Operation::finish(const CommandResult& result)
{
    if (session_.recorder_)
        session_.recorder_->result(result.ok(), result.status != CommandStatus::NotReady,
                                   result.line.isEmpty() ? result.reason.english() : result.line);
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
        servo_.forgetPresence();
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
    exchange_.detach();
    emit pollTimerWanted(false);
    controller_.checkIn(device);
    disconnectAdapter();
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
    emit linkChanged(false);
    if (adapterPrepared_)
        emit lineAdded(lines::kAdapterRemove);
    // Whatever servo is behind the adapter when it comes back is unknown until a poll or READ
    // names it.
    forgetServo();
}

void ServoSession::forgetServo()
{
    servo_.forget();
    info_ = {};
    // Its block no longer names the servo that WRITE may write into.
    servoBlock_.reset();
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
    servo_.pageFamily = servo_.family;
    servo_.withoutPage.clear();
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
    // A servo lost for a poll or two and back unchanged: the user's edits stay on the page.
    const bool edited = !page_.values.sameInForce(settings::Show(page_.family(), page_.block));
    if (page_.source.origin == PageOrigin::Servo && page_.family() == servo_.family && page_.block == outcome.block
        && edited) {
        emit lineAdded(lines::kPageKept);
        return;
    }
    showServoPage(servo_.family, outcome.block);
}

QString ServoSession::shownServoName() const
{
    return servoBlock_ ? ServoNameOf(*servoBlock_) : info_.name;
}

QString ServoSession::modelName() const
{
    const QString name = info_.name.trimmed();
    return (name.isEmpty() ? QStringLiteral("This servo") : name) + QStringLiteral(" (version %1)").arg(info_.version);
}

void ServoSession::showPage(Page page)
{
    page_ = std::move(page);
    emit pageShown(page_);
}

void ServoSession::showServoPage(Family pageFamily, const ParamBlockBytes& block)
{
    if (pageFamily == Family::None)
        showPage({block, {}, {PageOrigin::Servo, {}, 0}, modelName()});
    else
        showPage({block, settings::Show(pageFamily, block), {PageOrigin::Servo, {}, 0}, {}});
}

void ServoSession::editPage(const settings::Settings& values)
{
    if (values.family == page_.family() && page_.editable())
        page_.values = values;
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
    const bool identified = exchange_.readBlock(proto::kCmdIdentity, 0, id);
    const Family family = identified ? ReadFamily(id) : Family::None;
    if (family == Family::None) {
        // A servo the poll finds next is shown as a plug-in shows it.
        forgetServo();
        // A servo that answered with a type of no family has no page here: the page says so.
        if (identified) {
            servo_.withoutPage = QStringLiteral("A servo of type %1 (version %2)").arg(id[0]).arg(VersionText(id));
            showPage({{}, {}, {PageOrigin::Servo, {}, 0}, servo_.withoutPage});
        }
        return report(CommandStatus::NoServo, lines::kReadNoServo);
    }
    servo_.family = family;
    servo_.pageFamily = PageFamilyOf(family, id);
    servo_.withoutPage.clear();
    // The page of the family READ found, as a poll shows it: WRITE stores from the page of the
    // servo's family, so the page shown must be that one.
    emit pageChosen(family);
    // READ shows the version on the parameter page's panel, whatever the family.
    info_.version = VersionText(id);
    emit identityShown(IdentityPanel::Full, versionField(info_.version));

    exchange_.pause(proto::kBlockPauseMs);
    ParamBlockBytes block{};
    if (!exchange_.readBlock(proto::kCmdReadBlock, 0, block))
        return report(CommandStatus::Failed, lines::kReadFailed);
    servoBlock_ = block;
    info_.productionDate = ProductionDateOf(block);
    info_.name = ServoNameOf(block);
    recordBlock(block);
    if (servo_.pageFamily == Family::None) {
        servo_.withoutPage = modelName();
        showServoPage(Family::None, block);
        return report(CommandStatus::Done, lines::NoSettingsPage(servo_.withoutPage));
    }

    info_.defaultRestoreAllowed = family == Family::Full850 && DefaultRestoreAllowed(block);
    if (family == Family::Full850)
        emit identityShown(IdentityPanel::Full, nameAndDateFields(info_.name, info_.productionDate));
    emit defaultRestoreAllowedChanged(info_.defaultRestoreAllowed);
    showServoPage(servo_.pageFamily, block);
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
    if (!exchange_.readBlock(proto::kCmdReadBlock, 0, fresh))
        return report(CommandStatus::Failed, lines::kWriteReadFailed);
    recordBlock(fresh);
    // The page shows one servo's settings; a servo plugged in since, while nothing watched, may be
    // of another model whose bytes mean other things. It is shown instead, and nothing is written.
    if (ServoNameOf(fresh) != shownServoName()) {
        servo_.forgetPresence();
        poll();
        return report(CommandStatus::Failed, lines::kWriteOtherServo);
    }
    block_ = fresh;
    if (HasSettingsPage(servo_.family))
        store(servo_.family, block_);
    if (recorder_)
        recorder_->changeStarting(block_);
    if (!exchange_.writeBlock(proto::kCmdWriteBlock, 0, block_)) {
        // The servo may have stored part or all of the block: the history keeps what it holds.
        if (recorder_)
            readBackForRecord();
        return report(CommandStatus::Failed, lines::kWriteFailed);
    }
    if (recorder_)
        recorder_->changeSent(block_);
    return report(CommandStatus::Done, lines::kWriteDone);
}

CommandResult ServoSession::writePage()
{
    Operation operation(*this, HistoryCommand::Write);
    return operation.finish(writePageServo());
}

CommandResult ServoSession::writePageServo()
{
    if (!servo_.withoutPage.isEmpty() && exchange_.isReady())
        return report(CommandStatus::NotReady, lines::NoSettingsPage(servo_.withoutPage));
    if (!exchange_.isReady() || servo_.family == Family::None || servo_.pollBusy)
        return report(CommandStatus::NotReady, lines::kWriteNoAdapter);
    if (!page_.editable())
        return report(CommandStatus::NotReady, lines::NoSettingsPage(page_.uneditableModel));
    // The page's values mean something else in another family's block.
    if (page_.family() != servo_.pageFamily)
        return report(CommandStatus::NotReady, lines::kWriteOtherServo);
    const settings::Settings values = page_.values;
    const CommandResult result =
        writeServo([&values](Family, ParamBlockBytes& block) { settings::Store(values, block); });
    if (result.ok()) {
        page_.block = block_;
        page_.source = {PageOrigin::Servo, {}, 0};
    }
    return result;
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
    if (!servo_.withoutPage.isEmpty())
        return report(CommandStatus::NotReady, lines::NoSettingsPage(servo_.withoutPage));
    if (recorder_) {
        // The settings about to be replaced, for the record: without them the entry could not
        // undo the reset, so nothing is sent.
        ParamBlockBytes before{};
        if (!exchange_.readBlock(proto::kCmdReadBlock, 0, before))
            return report(CommandStatus::Failed, lines::kDefaultNotRecorded);
        recordBlock(before);
        exchange_.pause(proto::kBlockPauseMs);
        recorder_->changeStarting(std::nullopt);
    }
    std::uint8_t done = 0;
    const bool answered = exchange_.readBlock(proto::kCmdRestoreDefaults, 0, std::span(&done, 1));
    // The block after the reset: read back for the record, and on success for the page too, so
    // that the next WRITE does not undo the reset.
    std::optional<ParamBlockBytes> after;
    const bool reset = answered && done == proto::kDefaultsDone;
    if (recorder_ || reset) {
        exchange_.pause(proto::kBlockPauseMs);
        ParamBlockBytes held{};
        if (exchange_.readBlock(proto::kCmdReadBlock, 0, held))
            after = held;
        if (after && recorder_)
            recordBlock(*after);
    }
    if (!reset)
        return report(CommandStatus::Failed, lines::kDefaultFailed);
    const CommandResult result = report(CommandStatus::Done, lines::kDefaultDone);
    if (!after) {
        emit lineAdded(lines::kReadFailed);
        return result;
    }
    // A servo plugged in since the last poll is shown as a plug-in shows it, with its own family.
    if (ServoNameOf(*after) != shownServoName()) {
        servo_.forgetPresence();
        poll();
        return result;
    }
    servoBlock_ = *after;
    if (servo_.pageFamily != Family::None)
        showServoPage(servo_.pageFamily, *after);
    return result;
}

void ServoSession::readBackForRecord()
{
    exchange_.pause(proto::kBlockPauseMs);
    ParamBlockBytes held{};
    if (exchange_.readBlock(proto::kCmdReadBlock, 0, held))
        recordBlock(held);
}

CommandResult ServoSession::openConfig(const QString& path, const OtherModelConfirm& confirm)
{
    if (!servo_.withoutPage.isEmpty())
        return refusedWithoutPage(servo_.withoutPage);
    // The file is read as settings of the page it will be shown on: the servo's, else the page's.
    const Family family = servo_.pageFamily != Family::None ? servo_.pageFamily
                          : page_.editable()                ? page_.family()
                                                            : Family::Full850;
    settings::SettingsSource source;
    try {
        ParamBlockBytes bytes{};
        ReadConfigFile(path, bytes);
        // The same check of a configuration file as the command line's.
        source = settings::ConfigSource(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), family, path);
    } catch (const settings::SettingsError& e) {
        return refused(e.phrase());
    }
    const QString fileName = QFileInfo(path).fileName();
    if (servo_.family != Family::None) {
        const std::optional<settings::OtherModelFile> other = settings::FindOtherModel(source, fileName, info_.name);
        if (other && !confirm(*other))
            return {CommandStatus::Declined, {}};
    }
    showPage({source.block, settings::Show(family, source.block), {PageOrigin::File, fileName, 0}, {}});
    return {CommandStatus::Done, {}};
}

CommandResult ServoSession::saveConfig(const QString& path)
{
    if (!page_.editable())
        return refusedWithoutPage(page_.uneditableModel);
    try {
        WriteConfigFile(path, page_.stored());
    } catch (const settings::SettingsError& e) {
        return refused(e.phrase());
    }
    return {CommandStatus::Done, {}};
}

CommandResult ServoSession::updateFirmware(TXAes& cipher, UpdatePrompts& prompts)
{
    Operation operation(*this, HistoryCommand::Flash);
    // The block the servo held when last seen is what the update may replace.
    if (servoBlock_)
        recordBlock(*servoBlock_);
    UpdateHostAdapter host(*this, prompts);
    emit pollTimerWanted(false);
    const firmware::UpdateResult result = update_.run(exchange_, cipher, host);
    return endUpdate(result, host.lastLine(), operation);
}

CommandResult ServoSession::endUpdate(const firmware::UpdateResult& result, const QString& lastLine,
                                      Operation& operation)
{
    if (result.end == UpdateEnd::Updated) {
        // The servo runs new firmware: the poll finds it afresh.
        servo_.pollBusy = false;
        servo_.forget();
    }
    if (firmware::PollResumes(result.end))
        emit pollTimerWanted(true);
    const QString closing = lines::UpdateClosing(result.end);
    CommandResult command{CommandStatus::Failed, closing.isEmpty() ? lastLine : closing, {}};
    switch (result.end) {
    case UpdateEnd::Updated:
        command.status = CommandStatus::Done;
        break;
    case UpdateEnd::NoAdapter:
        command.status = CommandStatus::NotReady;
        break;
    case UpdateEnd::OtherModel:
    case UpdateEnd::OtherModelName:
        command.status = CommandStatus::Refused;
        break;
    case UpdateEnd::Declined:
        command.status = CommandStatus::Declined;
        break;
    case UpdateEnd::Refused:
        command = {CommandStatus::Refused, {}, result.refusal ? result.refusal->phrase() : Phrase()};
        break;
    default:
        break;
    }
    // The entry is complete before the closing line tells how the update ended.
    operation.finish(command);
    operation.close();
    if (!closing.isEmpty())
        emit lineAdded(closing);
    return command;
}

CommandResult ServoSession::showRecordedBlock(const HistoryServo& servo, const ParamBlockBytes& block, qint64 entryId)
{
    const auto number = [](Family family) { return Phrase::plain(QString::number(FamilyNumber(family))); };
    if (!HasSettingsPage(servo.family))
        return refused(Phrase(QT_TRANSLATE_NOOP("Phrase", "servos of family %1 have no settings page"), {number(servo.family)}));
    const bool shown = servo_.family != Family::None;
    if (shown && (servo_.family != servo.family || info_.name.trimmed() != servo.name))
        return refused(Phrase(QT_TRANSLATE_NOOP("Phrase", "the servo on the adapter is %1 (family %2), the entry is of %3 "
                                                          "(family %4): READ that servo's own entries"),
                              {Phrase::plain(info_.name.trimmed()), number(servo_.family), Phrase::plain(servo.name),
                               number(servo.family)}));
    showPage({block, settings::Show(servo.family, block), {PageOrigin::History, {}, entryId}, {}});
    return {CommandStatus::Done, {}};
}
