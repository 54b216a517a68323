/*
 * Performs verified writes to a servo. A request first passes refusals (a servo without a page,
 * settings of another family, a configuration outside the family's ranges, settings of another
 * model); then writeAndCompare either previews a dry run or saves a backup from a fresh read, and
 * writeAndVerify sends the change, reads the block back and compares it byte for byte. The change
 * itself travels as a BlockStore callable that edits a block in place. A WriteOutcome gathers the
 * exit status, error, differing lines, backup path and preview, and commandResult turns it into
 * the history's form.
 */
#include "cli/WriteVerified.h"

#include "cli/ExitCode.h"
#include "cli/ServoLink.h"

using namespace settings;

namespace {

WriteOutcome failure(int exitCode, const QString& error)
{
    // Only the exit status and the error are set; details, backup and changes stay empty.
    WriteOutcome outcome;
    outcome.exitCode = exitCode;
    outcome.error = error;
    return outcome;
}

// Writes as WRITE does, with `store` putting the change in, then reads the block back and
// compares it with what was sent; backs the block up first, or only tells what would change, as
// `steps` say.
WriteOutcome writeAndCompare(ServoSession& session, const BlockStore& store, const WriteSteps& steps);

} // namespace

CommandResult WriteOutcome::commandResult() const
{
    if (exitCode == exitcode::kOk)
        return {CommandStatus::Done, QStringLiteral("verified")};
    // Bad input is refused before anything is sent, and such a refusal is not recorded.
    if (exitCode == exitcode::kBadInput)
        return {CommandStatus::NotReady, error};
    // Every other status, kUnverified among them, is recorded as Failed with the error line.
    return {CommandStatus::Failed, error};
}

std::optional<QString> ServoWithoutPage(const ServoSession& session)
{
    // The poll takes only servos of a type and version the pages are made for.
    if (session.servoPresent())
        return std::nullopt;
    const QString refusal = QStringLiteral(", whose settings cannot be edited here: nothing was written");
    const ServoInfo info = session.info();
    // Family::None is reported as an unknown type; otherwise the model name comes from the held
    // block, trimmed, falling back to "a servo" when there is no block or the name is blank.
    if (info.family == Family::None)
        return QStringLiteral("the servo is of an unknown type") + refusal;
    const QString name = session.servoBlock() ? ServoNameOf(*session.servoBlock()).trimmed() : QString();
    return QStringLiteral("the servo is %1 of family %2 with firmware %3")
               .arg(name.isEmpty() ? QStringLiteral("a servo") : name)
               .arg(FamilyNumber(info.family))
               .arg(info.version)
        + refusal;
}

WriteOutcome WriteVerified(ServoSession& session, const WriteRequest& request)
{
    const SettingsSource& source = request.source;
    const QString& fileName = request.fileName;
    if (const std::optional<QString> refusal = ServoWithoutPage(session))
        return failure(exitcode::kBadInput, *refusal);
    const Family family = session.family();
    // The families are compared only when both are known; a source with no family, or a servo
    // whose family is None, passes this test.
    if (source.family && family != Family::None && *source.family != family)
        return failure(exitcode::kBadInput,
                QStringLiteral("the settings are for family %1, the servo is family %2")
                    .arg(FamilyNumber(*source.family))
                    .arg(FamilyNumber(family)));
    // A configuration file's block has no family of its own, so it is checked against the servo's
    // family, its error naming fileName.
    if (!source.family) {
        try {
            CheckConfigSettings(source.block, family, fileName);
        } catch (const SettingsError& e) {
            return failure(exitcode::kBadInput, QString::fromStdString(e.what()));
        }
    }
    // The settings' model is compared with the model the session records for the servo; --force
    // skips this comparison.
    if (!request.otherModelAllowed) {
        if (const std::optional<QString> other = OtherModel(source, fileName, session.historyServo().name))
            return failure(exitcode::kBadInput, *other + QStringLiteral(": nothing was written (--force writes it anyway)"));
    }
    // The source block is decoded into settings once; the lambda captures them by reference and
    // stores them into whatever block the write hands it, while writeAndCompare runs.
    const Settings values = Show(family, source.block);
    return writeAndCompare(session, [&values](Family, ParamBlockBytes& block) { Store(values, block); }, request.steps);
}

WriteOutcome WriteBlockVerified(ServoSession& session, const ParamBlockBytes& recorded, const WriteSteps& steps)
{
    if (const std::optional<QString> refusal = ServoWithoutPage(session))
        return failure(exitcode::kBadInput, *refusal);
    return writeAndCompare(
        session, [&recorded](Family, ParamBlockBytes& block) { block = WithIdentityOf(block, recorded); }, steps);
}

namespace {

// What differs between two blocks of `family`: the settings, else the bytes they do not show.
std::vector<SettingChange> blockChanges(Family family, const ParamBlockBytes& a, const ParamBlockBytes& b)
{
    // The settings are compared first; only when they show no difference are the raw bytes
    // compared, so a change in bytes no setting shows is still reported.
    std::vector<SettingChange> changes = Differences(Show(family, a), Show(family, b));
    if (changes.empty())
        changes = ByteDifferences(a, b);
    return changes;
}

// Writes as WRITE does, then reads the block back and compares it with what was sent.
WriteOutcome writeAndVerify(ServoSession& session, const BlockStore& store)
{
    const Family family = session.family();
    const CommandResult written = session.write(store);
    if (!written.ok())
        return failure(ExitCodeOf(written), written.line);
    // What the session holds after the write is taken as what was sent, for the byte comparison
    // after the read-back.
    const ParamBlockBytes sent = session.block();

    const CommandResult read = session.read();
    if (!read.ok() || !session.servoBlock())
        return failure(ExitCodeOf(read), read.line.isEmpty() ? QStringLiteral("the block could not be read back") : read.line);
    const ParamBlockBytes held = *session.servoBlock();
    // Equal blocks give the default outcome: exit status 0 and no error.
    if (held == sent)
        return {};

    // Each difference between what was sent and what the servo holds becomes one detail line.
    WriteOutcome outcome = failure(exitcode::kUnverified, QStringLiteral("verification failed: the servo does not hold what was written"));
    for (const SettingChange& change : blockChanges(family, sent, held))
        outcome.details << ChangeLine(change);
    return outcome;
}

WriteOutcome writeAndCompare(ServoSession& session, const BlockStore& store, const WriteSteps& steps)
{
    // With neither a dry run nor a backup, no extra read is needed before the write.
    if (!steps.dryRun && !steps.backup.wanted())
        return writeAndVerify(session, store);
    const Family family = session.family();
    const CommandResult read = session.read();
    if (!read.ok() || !session.servoBlock())
        return failure(ExitCodeOf(read), read.line.isEmpty() ? QStringLiteral("the block could not be read") : read.line);
    const ParamBlockBytes held = *session.servoBlock();
    if (steps.dryRun) {
        // The change is applied to a copy of the held block and nothing is sent; the status is
        // kDiffers when anything would change.
        ParamBlockBytes wouldSend = held;
        store(family, wouldSend);
        WriteOutcome preview;
        preview.changes = blockChanges(family, held, wouldSend);
        preview.exitCode = preview.changes.empty() ? exitcode::kOk : exitcode::kDiffers;
        return preview;
    }
    QString backup;
    try {
        // The backup is saved before anything is sent; if it cannot be saved, the result is
        // kBadInput and nothing is written.
        backup = SaveBackup(steps.backup, family, held, DescribeBlock(held, session.info().version));
    } catch (const SettingsError& e) {
        return failure(exitcode::kBadInput, QString::fromStdString(e.what()) + QStringLiteral(": nothing was written"));
    }
    // The backup path is attached whether the verification succeeded or not.
    WriteOutcome outcome = writeAndVerify(session, store);
    outcome.backup = backup;
    return outcome;
}

} // namespace
