#include "cli/Cli.h"
#include "cli/ExitCode.h"
#include "cli/Output.h"
#include "common/AppInfo.h"
#include "common/StderrWarnings.h"
#include "history/HistoryStore.h"
#include "link/HidapiController.h"
#include "sim/SimController.h"
#include "sim/SimOperator.h"

#include <QCoreApplication>

#include <memory>

namespace {

constexpr char kBootReplyVariable[] = "SERVOPROG_SIM_BOOT_REPLY_MS";

} // namespace

int main(int argc, char* argv[])
{
    SendWarningsToStderr();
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
        // A slow bootloader, so that a firmware update takes long enough to be interrupted by hand.
        constexpr int kMaxBootReplyMs = 1000;
        bool delayOk = true;
        const int bootReplyMs = qEnvironmentVariableIsSet(kBootReplyVariable)
                                    ? qEnvironmentVariableIntValue(kBootReplyVariable, &delayOk)
                                    : 0;
        if (!delayOk || bootReplyMs < 0 || bootReplyMs > kMaxBootReplyMs)
            return refuse(QStringLiteral("%1 must be a whole number of milliseconds from 0 to %2")
                              .arg(QLatin1String(kBootReplyVariable))
                              .arg(kMaxBootReplyMs));
        auto sim = std::make_unique<SimController>();
        for (int i = 0; i < options.adapters; ++i) {
            SimAdapter* adapter = sim->plugAdapter();
            adapter->servo = SimServo::family850();
            adapter->bootReplyDelayMs = bootReplyMs;
        }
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
