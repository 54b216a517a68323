#include "cli/Cli.h"
#include "cli/ExitCode.h"
#include "cli/Output.h"
#include "common/AppInfo.h"
#include "history/HistoryStore.h"
#include "link/HidapiController.h"
#include "sim/SimController.h"
#include "sim/SimOperator.h"

#include <QCoreApplication>

#include <memory>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The backups go to the data folder of the whole tool, shared with the window.
    QCoreApplication::setApplicationName(QStringLiteral("servoprog"));
    QCoreApplication::setApplicationVersion(QLatin1String(appinfo::kVersion));
    Console console = SystemConsole();

    const CommandLine commandLine = ParseCommandLine(QCoreApplication::arguments());
    if (!commandLine.options)
        return FinishOutput(console, ReportCommandLine(commandLine, console));
    Options options = *commandLine.options;
    const auto refuse = [&console, &options](const QString& message) {
        ReportError(console, options.json, exitcode::kBadInput, message);
        return FinishOutput(console, exitcode::kBadInput);
    };
    QString historyError;
    if (!HistoryWantedByEnvironment(&historyError)) {
        if (!historyError.isEmpty())
            return refuse(historyError);
        options.noHistory = true;
    }

    std::unique_ptr<HidDeviceController> controller;
    std::unique_ptr<SimOperator> simOperator;
    Cli::ServoDone servoDone;
    if (options.simulate) {
        QString delayError;
        const std::optional<int> bootReplyMs = BootReplyDelayFromEnvironment(&delayError);
        if (!bootReplyMs)
            return refuse(delayError);
        auto sim = std::make_unique<SimController>();
        sim->setBootReplyDelayMs(*bootReplyMs);
        for (int i = 0; i < options.adapters; ++i)
            sim->plugAdapter()->servo = SimServo::family850();
        simOperator = std::make_unique<SimOperator>(*sim);
        servoDone = [op = simOperator.get()](const QString& path) { op->servoDone(path); };
        controller = std::move(sim);
    } else {
        controller = std::make_unique<HidapiController>();
    }
    HistoryStore history(HistoryStore::standardPath());
    Cli cli(options, *controller, console, servoDone, &history);
    return FinishOutput(console, cli.run());
}
