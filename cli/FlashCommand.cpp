// servoprog-cli flash: the firmware update with its backup, its questions and its progress.
#include "cli/Cli.h"

#include "cli/Backup.h"
#include "cli/ExitCode.h"
#include "cli/FlashProgress.h"
#include "cli/Interrupt.h"
#include "cli/Output.h"
#include "cli/ServoLink.h"
#include "cli/WriteVerified.h"
#include "cipher/XAes.h"
#include "common/FileSystem.h"
#include "common/StatusLines.h"
#include "firmware/Package.h"
#include "firmware/Update.h"
#include "params/SettingsFile.h"

using namespace settings;

namespace {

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
        // The user's answer is taken first and the signal count is read after it, so a signal
        // caught while the question was open turns a yes into a no. The flag stays set, which lets
        // flash() tell an interrupted question apart from a refusal.
        const bool yes = confirm_(question);
        interruptedQuestion_ = interrupt_.count() > 0;
        return yes && !interruptedQuestion_;
    }
    bool stopRequested() override
    {
        // Each call reads the current count of caught signals. The first caught signal makes
        // firstSignal_ run once, and only a count of kSignalsToAbandon or more returns true. For
        // example, counts of 1, 1 and 2 return false with a single warning, and a count of 3
        // returns true.
        const int caught = interrupt_.count();
        if (caught > 0 && !warned_) {
            warned_ = true;
            firstSignal_();
        }
        // This is recomputed on every call, so abandoned() tells what the last poll returned.
        abandoned_ = caught >= kSignalsToAbandon;
        return abandoned_;
    }
    bool abandoned() const { return abandoned_; }
    bool interruptedQuestion() const { return interruptedQuestion_; }

private:
    QString package_;
    std::function<bool(const QString&)> confirm_;
    // The prompts hold the watch by reference, so the watch must outlive them; in flash() both are
    // locals and the watch is made first.
    const InterruptWatch& interrupt_;
    std::function<void()> firstSignal_;
    // This keeps firstSignal_ to a single call, however many signals follow.
    bool warned_ = false;
    bool abandoned_ = false;
    bool interruptedQuestion_ = false;
};

} // namespace

int Cli::flash()
{
    // The package path is expected as the first operand.
    const QString package = options_.operands.at(0);
    BackupTarget backupTarget = writeSteps().backup;
    // A flash always has a backup target: when the options give none, the default backup folder is
    // used, and it is created if it is missing.
    if (!backupTarget.wanted()) {
        backupTarget.folder = DefaultBackupFolder();
        backupTarget.makeFolder = true;
    }
    // The target is checked before any file or adapter is touched, so an unusable target costs
    // nothing. The check is skipped for --no-backup and for --dry-run, neither of which writes a
    // backup.
    if (!options_.noBackup && !options_.dryRun) {
        if (const std::optional<QString> refusal = BackupTargetError(backupTarget))
            return fail(exitcode::kBadInput, *refusal);
    }
    // From here on a signal is the user's to decide on: before the bootloader is entered it stops
    // at once; once a transfer is under way it runs to its end unless asked three times.
    InterruptWatch interrupt;
    const auto stopped = [&interrupt] { return interrupt.count() > 0; };
    const auto stoppedBeforeUpdate = [this] {
        return fail(exitcode::kInterrupted,
                    QStringLiteral("interrupted before the firmware update began: nothing was sent to the bootloader"));
    };
    // The system's reason for a package that cannot be read; the loader says what else is wrong.
    if (QString why; !files::MayRead(package, &why))
        return fail(exitcode::kBadInput, QStringLiteral("Cannot open file %1: %2").arg(package, why));
    // The same cipher object opens the package here and is passed to updateFirmware later.
    TXAes cipher;
    // The whole package is read and checked before the adapter is even looked for; the update
    // checks it again, as it does for the window.
    firmware::CheckedPackage checked;
    // A package that fails to load or check ends the command with exit status 2 (kBadInput) and
    // the loader's own message.
    try {
        checked = firmware::LoadCheckedPackage(cipher, package);
    } catch (const firmware::PackageError& e) {
        return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
    }

    ServoLink link(controller_, options_.adapterPath, recording(), sleep_);
    // A signal ends the waits for the adapter and the servo, and connectAdapter or waitForServo
    // then report kInterrupted.
    link.stopWaitingWhen(stopped);
    link.refuseSeveralAdapters();
    ServoSession& session = link.session();
    // One deadline covers both the adapter and the servo, so the timeout bounds the whole search.
    // For example, a timeout of 5 seconds gives 5000 ms in all, not 5000 ms for each wait.
    const QDeadlineTimer deadline(static_cast<qint64>(options_.timeoutSeconds * 1000));
    if (const int code = link.connectAdapter(deadline, options_.timeoutSeconds)) {
        // A dry run with no adapter still reports the package, with no link and no fit to compare.
        if (options_.dryRun && code == exitcode::kNoAdapter)
            return showPackageCheck(package, checked, nullptr, std::nullopt);
        return code == exitcode::kInterrupted ? stoppedBeforeUpdate() : fail(code, link.error(), link.errorDetails());
    }
    // At this point only an interruption or a lost adapter ends the command. Any other outcome,
    // such as no servo within the timeout, goes on to the dry run or to the backup's own check
    // below.
    const int servoFound = link.waitForServo(deadline, options_.timeoutSeconds);
    if (servoFound == exitcode::kInterrupted)
        return stoppedBeforeUpdate();
    if (servoFound == exitcode::kNoAdapter)
        return fail(servoFound, link.error());
    if (options_.dryRun) {
        if (servoFound != exitcode::kOk)
            return showPackageCheck(package, checked, &link, std::nullopt);
        // The fit is computed only when a servo answered, from its family and name against the
        // package header.
        return showPackageCheck(package, checked, &link,
                                firmware::PackageFitsServo(checked.header, {session.family(), session.info().name, false}));
    }

    QString backup;
    if (!options_.noBackup) {
        // The block is read here only when the wait did not already leave one in the session.
        if (servoFound != exitcode::kOk || !session.servoBlock()) {
            // Within the update's entry, which keeps this block as the one before it.
            ServoSession::Operation partOfFlash(session, std::nullopt);
            session.read();
        }
        if (stopped())
            return stoppedBeforeUpdate();
        // A servo that was not found fails with its own status and the link's error. A servo that
        // was found without a block fails with kFailed.
        if (servoFound != exitcode::kOk || !session.servoBlock())
            return fail(servoFound != exitcode::kOk ? servoFound : exitcode::kFailed,
                        QStringLiteral("the parameter block cannot be read for a backup (%1); pass --no-backup to "
                                       "flash without one")
                            .arg(servoFound != exitcode::kOk ? link.error() : QStringLiteral("no servo identified")));
        try {
            const ParamBlockBytes block = *session.servoBlock();
            // SaveBackup gives the path it wrote, which is printed below. A SettingsError on the
            // way maps to kBadInput.
            backup = SaveBackup(backupTarget, session.family(), block, DescribeBlock(block, session.info().version));
        } catch (const SettingsError& e) {
            return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
        }
    }
    // The servo as it was before the update, which forgets it.
    const HistoryServo servo = session.historyServo();
    // This prints the "adapter: PATH" line, or the adapter and servo object under --json, using
    // the servo as it was before the update.
    printResult({}, link.adapterPath(), servo, QStringLiteral("adapter: ") + link.adapterPath());
    if (!backup.isEmpty()) {
        if (options_.json)
            printJson({{QStringLiteral("backup"), backup}});
        else
            say(QStringLiteral("backup: ") + backup);
    }
    // This is the last point where a signal stops the command before anything goes to the
    // bootloader.
    if (stopped())
        return stoppedBeforeUpdate();

    // --quiet leaves the transfer's lines out, and its errors in.
    Console quiet = console_;
    quiet.out = [](const QString&) {};
    FlashProgress progress(options_.quiet ? quiet : console_, options_.json);
    // The session's log lines and percentage updates feed the progress display. The link is the
    // receiver context, so the connections end when the link does.
    QObject::connect(&session, &ServoSession::lineAdded, &link, [&progress](const QString& line) { progress.line(line); });
    QObject::connect(&session, &ServoSession::lastLineReplaced, &link,
                     [&progress](const QString& line) { progress.replaced(line); });
    // This records whether the user refused the confirmation. A refusal ends the command with
    // kBadInput and no further message, because confirm was already given the refusal's text.
    bool refused = false;
    FlashPrompts prompts(
        package,
        [this, &refused](const QString& question) {
            refused = !confirm(question, QStringLiteral("the servo's model cannot be told; the update needs confirmation"));
            return !refused;
        },
        interrupt,
        [this, &progress] {
            // The bar's line is ended first, so the warning is not written over the bar.
            progress.breakLine();
            console_.err(QStringLiteral("finishing the firmware update: stopping now would leave the servo without "
                                        "firmware\n"));
        });
    const CommandResult updated = session.updateFirmware(cipher, prompts);
    // finish runs before any message below, so the bar's line is ended and held lines are printed
    // before an error appears.
    progress.finish(updated.ok());
    // A non-empty reason means the update did not run, and it maps to exit status 2 (kBadInput).
    if (!updated.reason.isEmpty())
        return fail(exitcode::kBadInput, updated.reason.english());
    // This is asked before the early returns, so a lost history entry is reported whatever the
    // outcome.
    const bool lost = entryLost(session);
    // The checks run in order of severity. A transfer abandoned mid-way comes first, then a signal
    // at the question, then a refusal, then any other failure.
    if (prompts.abandoned())
        return fail(exitcode::kInterrupted,
                    QStringLiteral("the firmware update was stopped: the servo has no working firmware; flash it again"));
    if (prompts.interruptedQuestion())
        return fail(exitcode::kInterrupted,
                    QStringLiteral("interrupted at the confirmation: the update was not begun; the servo keeps its "
                                   "firmware"));
    if (refused)
        return exitcode::kBadInput;
    // A refusal by the update maps to kBadInput and any other failure to kFailed, with the last
    // status line as the message.
    if (!updated.ok())
        return fail(updated.status == CommandStatus::Refused ? exitcode::kBadInput : exitcode::kFailed,
                    progress.lastLine());
    // In text mode a success prints nothing more, because the progress already said it. JSON adds
    // the backup path or null, and "recorded": false when the entry was lost.
    if (options_.json) {
        QJsonObject json{{QStringLiteral("result"), ResultJson(true)}, {QStringLiteral("backup"), TextOrNull(backup)}};
        if (lost)
            json.insert(QStringLiteral("recorded"), false);
        printResult(json, link.adapterPath(), servo, {});
    }
    return exitcode::kOk;
}

int Cli::showPackageCheck(const QString& package, const firmware::CheckedPackage& checked, ServoLink* link,
                          std::optional<firmware::ModelFit> fit)
{
    const firmware::PackageHeader& header = checked.header;
    // The two model-id bytes become four uppercase hex digits, each padded with zeros. For
    // example, the bytes 0x0a and 0x3f give "0A3F".
    const QString modelId = QStringLiteral("%1%2")
                                .arg(header.modelId[0], 2, 16, QLatin1Char('0'))
                                .arg(header.modelId[1], 2, 16, QLatin1Char('0'))
                                .toUpper();
    // A package made for another model fails even in a dry run, with exit status 2.
    if (fit == firmware::ModelFit::OtherModel)
        return fail(exitcode::kBadInput, lines::kPackageOtherModelName);
    if (options_.json) {
        const QJsonObject result{{QStringLiteral("package"), package},
                                 {QStringLiteral("module"), header.moduleName},
                                 {QStringLiteral("model_id"), modelId},
                                 {QStringLiteral("frames"), checked.frames},
                                 {QStringLiteral("fits"), fit ? QJsonValue(*fit == firmware::ModelFit::Fits) : QJsonValue()}};
        if (link != nullptr) {
            printResult(result, *link, {});
        } else {
            // With no adapter, the adapter and servo keys are still written, as nulls, so the
            // object's keys stay the same.
            QJsonObject alone = result;
            alone.insert(QStringLiteral("adapter"), QJsonValue());
            alone.insert(QStringLiteral("servo"), QJsonValue());
            printJson(alone);
        }
        return exitcode::kOk;
    }
    if (link != nullptr)
        print(QStringLiteral("adapter: ") + link->adapterPath());
    // An example of the output is "package: fw.bin: module M, model id 0A3F, 120 frames".
    print(QStringLiteral("package: %1: module %2, model id %3, %4 frames").arg(package, header.moduleName, modelId).arg(checked.frames));
    if (!fit)
        print(QStringLiteral("no servo: the package was checked without a servo's model"));
    else if (*fit == firmware::ModelFit::Unknown)
        print(QStringLiteral("the servo's model cannot be told: the update would ask before it begins"));
    else
        print(QStringLiteral("the package is made for the servo's model %1; the bootloader's model id is compared as the "
                             "update begins")
                  .arg(header.moduleName));
    return exitcode::kOk;
}
