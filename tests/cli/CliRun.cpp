/*
 * Runs the command line inside this process against a simulated controller, capturing stdout and
 * stderr into a CliRun and supplying typed lines from a Terminal. Parsing comes first. A command
 * line that yields no options is reported and returned without building a Cli, so no device is
 * used. OneServo sets up the usual single adapter holding a family-850 servo.
 */
#include "tests/cli/CliRun.h"

#include "cli/Options.h"

CliRun RunCli(SimController& controller, const QStringList& arguments, Terminal terminal,
              const Cli::ServoDone& servoDone, HistoryStore* history, const ReportExchange::SleepFn& sleep)
{
    CliRun run;
    // Announced before parsing on every call, so each run finds the devices as a newly started
    // program would, including those plugged in since an earlier run.
    controller.announcePresent();
    Console console;
    console.out = [&run](const QString& text) { run.out += text; };
    console.err = [&run](const QString& text) { run.err += text; };
    // Typed lines are used in order; once none are left, readLine returns nullopt, as at end of
    // input.
    console.readLine = [&terminal]() -> std::optional<QString> {
        if (terminal.typed.isEmpty())
            return std::nullopt;
        return terminal.typed.takeFirst();
    };
    console.inIsTerminal = console.outIsTerminal = terminal.isTerminal;
    // The program name is put in front because ParseCommandLine takes the whole argument list, its
    // first entry included.
    const CommandLine commandLine = ParseCommandLine(QStringList{QStringLiteral("servoprog-cli")} + arguments);
    if (!commandLine.options) {
        run.exitCode = ReportCommandLine(commandLine, console);
        return run;
    }
    Cli cli(*commandLine.options, controller, console, servoDone, history);
    cli.setSleep(sleep);
    run.exitCode = cli.run();
    return run;
}

OneServo::OneServo()
    : adapter(sim.plugAdapter())
{
    adapter->servo = SimServo::family850();
}
