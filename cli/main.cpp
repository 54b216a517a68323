/*
 * Starts the command-line tool: warnings go to stderr, the Qt application is named, and the
 * command line is parsed. The environment is then checked for the history and the data folder, and
 * either a simulated controller with its operator or a hidapi controller is chosen. Finally a Cli
 * runs the command, and FinishOutput turns its result into the process exit status.
 */
#include "cli/Cli.h"
#include "cli/ExitCode.h"
#include "cli/Output.h"
#include "common/AppInfo.h"
#include "common/NativePath.h"
#include "common/StderrWarnings.h"
#include "history/HistoryStore.h"
#include "link/HidapiController.h"
#include "sim/SimController.h"
#include "sim/SimOperator.h"
#include "sim/SimServoFile.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>

int main(int argc, char* argv[])
{
    SendWarningsToStderr();
    QCoreApplication app(argc, argv);
    // The backups go to the data folder of the whole tool, shared with the window.
    QCoreApplication::setApplicationName(QStringLiteral("servoprog"));
    QCoreApplication::setApplicationVersion(QLatin1String(appinfo::kVersion));
    Console console = SystemConsole();

    // Arguments keep their bytes: a file name need not be UTF-8.
    const CommandLine commandLine = ParseCommandLine(ArgumentsAsPaths(argc, argv));
    // When parsing yields no options, the status ReportCommandLine gives is the exit status and no
    // command runs.
    if (!commandLine.options)
        return FinishOutput(console, ReportCommandLine(commandLine, console));
    Options options = *commandLine.options;
    // Refusals are reported as JSON or text, as the options ask, and always end with kBadInput.
    const auto refuse = [&console, &options](const QString& message) {
        ReportError(console, options.json, exitcode::kBadInput, message);
        return FinishOutput(console, exitcode::kBadInput);
    };
    QString historyError;
    // An environment that does not want the history turns it off quietly, unless it also gave an
    // error, which refuses the command.
    if (!HistoryWantedByEnvironment(&historyError)) {
        if (!historyError.isEmpty())
            return refuse(historyError);
        options.noHistory = true;
    }

    // Without a home folder the data folder would be one under the root of the file system.
    static const QStringList withoutData{QStringLiteral("list"), QStringLiteral("convert")};
    // The command is refused only when HOME is empty, the home path is the root, and XDG_DATA_HOME
    // is empty. "list", "convert" and --no-history skip this check.
    if (!options.noHistory && !withoutData.contains(options.command) && qEnvironmentVariableIsEmpty("HOME") &&
        QDir::homePath() == QDir::rootPath() && qEnvironmentVariableIsEmpty("XDG_DATA_HOME"))
        return refuse(QStringLiteral("HOME is not set, so there is no data folder for the history and the backups: set "
                                     "HOME or XDG_DATA_HOME, or pass --no-history"));

    std::unique_ptr<HidDeviceController> controller;
    std::unique_ptr<SimOperator> simOperator;
    Cli::ServoDone servoDone;
    if (options.simulate) {
        // A slow bootloader or adapter, so that a command takes long enough to be interrupted.
        QString delayError;
        const std::optional<int> bootReplyMs = ReplyDelayFromEnvironment(kBootReplyVariable, &delayError);
        // The servo delay is read only when the boot delay was, so delayError holds the first
        // failure.
        const std::optional<int> servoReplyMs =
            bootReplyMs ? ReplyDelayFromEnvironment(kServoReplyVariable, &delayError) : std::nullopt;
        if (!bootReplyMs || !servoReplyMs)
            return refuse(delayError);
        auto sim = std::make_unique<SimController>();
        sim->setBootReplyDelayMs(*bootReplyMs);
        // Each of the options.adapters simulated adapters gets a family-850 servo answering after
        // the servo delay.
        for (int i = 0; i < options.adapters; ++i) {
            SimAdapter* adapter = sim->plugAdapter();
            adapter->servo = SimServo::family850();
            adapter->servoReplyDelayMs = *servoReplyMs;
            adapter->keepsReceived = false;
        }
        // The first adapter's servo.
        if (const QString servoFile = qEnvironmentVariable(kServoFileVariable); !servoFile.isEmpty())
            SimServoFile::Keep(*sim->devices().front(), servoFile);
        simOperator = std::make_unique<SimOperator>(*sim);
        // simOperator is declared before cli, so it outlives every call of this callback; for real
        // hardware servoDone stays empty.
        servoDone = [op = simOperator.get()](const QString& path) { op->servoDone(path); };
        controller = std::move(sim);
    } else {
        controller = std::make_unique<HidapiController>();
    }
    HistoryStore history(HistoryStore::standardPath());
    Cli cli(options, *controller, console, servoDone, &history);
    return FinishOutput(console, cli.run());
}
