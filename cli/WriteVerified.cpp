#include "cli/WriteVerified.h"

#include "cli/ExitCode.h"
#include "cli/ServoLink.h"

using namespace settings;

namespace {

// Writes as WRITE does, with `store` putting the change in, then reads the block back and
// compares it with what was sent.
WriteOutcome writeAndCompare(ServoSession& session, const BlockStore& store);

} // namespace

CommandResult WriteOutcome::commandResult() const
{
    if (exitCode == exitcode::kOk)
        return {CommandStatus::Done, QStringLiteral("verified")};
    // Bad input is refused before anything is sent, and such a refusal is not recorded.
    if (exitCode == exitcode::kBadInput)
        return {CommandStatus::NotReady, error};
    return {CommandStatus::Failed, error};
}

std::optional<QString> ServoWithoutPage(const ServoSession& session)
{
    // The poll takes only servos of a type and version the pages are made for.
    if (session.servoPresent())
        return std::nullopt;
    const QString refusal = QStringLiteral(", whose settings cannot be edited here: nothing was written");
    const ServoInfo info = session.info();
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
        return {exitcode::kBadInput, *refusal, {}};
    const Family family = session.family();
    if (source.family && family != Family::None && *source.family != family)
        return {exitcode::kBadInput,
                QStringLiteral("the settings are for family %1, the servo is family %2")
                    .arg(FamilyNumber(*source.family))
                    .arg(FamilyNumber(family)),
                {}};
    if (!source.family) {
        try {
            CheckConfigSettings(source.block, family, fileName);
        } catch (const SettingsError& e) {
            return {exitcode::kBadInput, QString::fromStdString(e.what()), {}};
        }
    }
    if (!request.otherModelAllowed) {
        if (const std::optional<QString> other = OtherModel(source, fileName, session.historyServo().name))
            return {exitcode::kBadInput, *other + QStringLiteral(": nothing was written (--force writes it anyway)"), {}};
    }
    const Settings values = Show(family, source.block);
    return writeAndCompare(session, [&values](Family, ParamBlockBytes& block) { Store(values, block); });
}

WriteOutcome WriteBlockVerified(ServoSession& session, const ParamBlockBytes& recorded)
{
    if (const std::optional<QString> refusal = ServoWithoutPage(session))
        return {exitcode::kBadInput, *refusal, {}};
    return writeAndCompare(session, [&recorded](Family, ParamBlockBytes& block) { block = WithIdentityOf(block, recorded); });
}

namespace {

WriteOutcome writeAndCompare(ServoSession& session, const BlockStore& store)
{
    const Family family = session.family();
    const CommandResult written = session.write(store);
    if (!written.ok())
        return {ExitCodeOf(written), written.line, {}};
    const ParamBlockBytes sent = session.block();

    const CommandResult read = session.read();
    if (!read.ok() || !session.servoBlock())
        return {ExitCodeOf(read), read.line.isEmpty() ? QStringLiteral("the block could not be read back") : read.line,
                {}};
    const ParamBlockBytes held = *session.servoBlock();
    if (held == sent)
        return {};

    WriteOutcome outcome{exitcode::kUnverified, QStringLiteral("verification failed: the servo does not hold what was written"),
                         {}};
    std::vector<SettingChange> changes = Differences(Show(family, sent), Show(family, held));
    // Bytes the settings do not show, such as those of a family without a page.
    if (changes.empty())
        changes = ByteDifferences(sent, held);
    for (const SettingChange& change : changes)
        outcome.details << ChangeLine(change);
    return outcome;
}

} // namespace
