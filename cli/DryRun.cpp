// What a command that changes a servo does besides the change: a backup first, or a dry run that
// shows the change as diff shows differences.
#include "cli/Cli.h"

#include "cli/ExitCode.h"
#include "cli/Output.h"
#include "cli/ServoLink.h"
#include "cli/WriteVerified.h"

using namespace settings;

WriteSteps Cli::writeSteps() const
{
    WriteSteps steps;
    steps.dryRun = options_.dryRun;
    steps.backup.file = options_.backup;
    steps.backup.folder = options_.backupDir;
    steps.backup.replace = options_.force;
    return steps;
}

int Cli::showDryRun(ServoLink& link, const WriteOutcome& outcome)
{
    if (outcome.exitCode != exitcode::kOk && outcome.exitCode != exitcode::kDiffers)
        return fail(outcome.exitCode, outcome.error, outcome.details);
    return printChanges(outcome.changes, &link);
}

int Cli::printChanges(const std::vector<SettingChange>& changes, ServoLink* link)
{
    if (options_.json) {
        QJsonObject result{{QStringLiteral("equal"), changes.empty()}, {QStringLiteral("differences"), ChangesJson(changes)}};
        if (link != nullptr) {
            printResult(result, *link, {});
        } else {
            result.insert(QStringLiteral("adapter"), QJsonValue());
            result.insert(QStringLiteral("servo"), QJsonValue());
            printJson(result);
        }
    } else {
        for (const SettingChange& change : changes)
            print(ChangeLine(change));
    }
    return changes.empty() ? exitcode::kOk : exitcode::kDiffers;
}

int Cli::showFactoryRestore(ServoLink& link)
{
    // The factory values are kept in the servo and known only once restored: every setting in
    // force may change.
    ServoSession& session = link.session();
    const CommandResult result = session.read();
    if (!result.ok() || !session.servoBlock())
        return fail(ExitCodeOf(result), result.line);
    std::vector<SettingChange> changes;
    for (const SettingItem& item : Items(Show(session.family(), *session.servoBlock())))
        changes.push_back({item.key, item, TopItem(item.key, QJsonValue(), QStringLiteral("factory setting"))});
    return printChanges(changes, &link);
}
