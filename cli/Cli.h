#pragma once

#include "cli/Console.h"
#include "cli/Options.h"
#include "history/HistoryStore.h"
#include "link/HidDevice.h"
#include "link/ReportExchange.h"
#include "params/SettingsFile.h"

#include <QJsonObject>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

class ServoLink;
class ServoSession;
struct WriteOutcome;
struct WriteRequest;
struct WriteSteps;
namespace settings {
struct SettingChange;
}
namespace firmware {
struct CheckedPackage;
enum class ModelFit;
}

// servoprog-cli's subcommands on a HID controller, talking through a console. The adapters, the
// servo sessions and every protocol step are the window's; this class only chooses, waits,
// prints and decides the exit status.
class Cli {
public:
    // Called with an adapter's path each time `program` is done with the servo on it.
    using ServoDone = std::function<void(const QString& adapterPath)>;

    // `history` is where operations are recorded (unless the options turn that off) and what the
    // history subcommands read; without one, nothing is recorded.
    Cli(Options options, HidDeviceController& controller, Console& console, ServoDone servoDone = {},
        HistoryStore* history = nullptr);

    // Runs the subcommand and gives the exit status.
    int run();

    // Replaces the protocol's pauses in every session the subcommand makes, as
    // ServoSession::setSleep does: tests that run thousands of commands on the simulator need no
    // real waiting.
    void setSleep(ReportExchange::SleepFn sleep) { sleep_ = std::move(sleep); }
    const ReportExchange::SleepFn& sleep() const { return sleep_; }

    // Output helpers, shared with the batch.
    void print(const QString& line);
    // A line on stdout that tells how the command went rather than what it found ("adapter: PATH",
    // "verified"); none with --quiet.
    void say(const QString& line);
    void printJson(const QJsonObject& object);
    int fail(int exitCode, const QString& message, const QStringList& details = {});
    // A line on stderr after the program's name: trouble that does not end the command.
    void warn(const QString& line);
    // A line on stderr about the history.
    void tellAboutHistory(const QString& line) { warn(line); }
    // A line on stderr for the person at the bench, as it is; nothing when no one types at a
    // terminal, as in a script.
    void tellOperator(const QString& line);
    // The terminal's bell, on stderr.
    void ring();

private:
    int list();
    int info();
    int read();
    int write();
    int restoreDefaults();
    int diff();
    int flash();
    int program();
    int history();
    int showEntry(HistoryConnection& connection);
    int exportEntries(HistoryConnection& connection);
    int restore();
    int convert();
    int getSettings();
    int setSettings();

    // How a command names the adapter it uses in text: a line "adapter: PATH" once the adapter is
    // connected, or a row of the table it prints.
    enum class Naming { Line, Table };
    // What the command does with the servo: looks at it, or writes settings, which a servo the
    // pages are not made for is refused before anything is sent.
    enum class Purpose { Look, Write };
    int connectServo(ServoLink& link, Naming naming = Naming::Line, Purpose purpose = Purpose::Look);
    void printIdentity(ServoLink& link, int width);
    // A command's result: `text` as a line, or with --json the object with the adapter and the
    // servo the command worked on.
    void printResult(QJsonObject result, const QString& adapter, const HistoryServo& servo, const QString& text);
    void printResult(const QJsonObject& result, ServoLink& link, const QString& text);
    // Writes the settings as `write` does, verified, recorded as `command`; prints the result,
    // with the keys of `result` under --json.
    int writeRecorded(ServoLink& link, HistoryCommand command, const WriteRequest& request, QJsonObject result);
    // The same for any verified write, such as restore's whole block.
    int writeRecorded(ServoLink& link, HistoryCommand command, const std::function<WriteOutcome()>& write,
                      QJsonObject result);
    // Whether the last command of `session` lost its history entry; if so, says so on stderr,
    // unless the history told its trouble during this run.
    bool entryLost(const ServoSession& session);
    // Says on stderr which entries programs that ended left interrupted, each once, before a
    // command that works on a servo.
    void tellInterrupted();
    // A settings file, or for "-" standard input: a document when it begins with "{", else a
    // configuration block. Throws SettingsError.
    settings::SettingsSource loadSettings(const QString& path, std::optional<Family> svoFamily);
    // Writes a settings file, or for "-" the document to standard output. Throws SettingsError.
    void saveSettings(const QString& path, Family family, const ParamBlockBytes& block,
                      const settings::ServoDescription& servo);
    // Where the sessions record, or nothing when recording is off.
    HistoryStore* recording() const { return options_.noHistory ? nullptr : history_; }
    bool confirm(const QString& question, const QString& refusal);
    // What the options ask of a write besides writing: a backup first, or a dry run.
    WriteSteps writeSteps() const;
    // Prints what a dry run found as diff prints its differences: 0 when nothing would change, 1
    // when something would, else the outcome's error.
    int showDryRun(ServoLink& link, const WriteOutcome& outcome);
    // The differences as diff prints them, with the servo on `link` under --json where there is
    // one; exitcode::kOk when there are none, else kDiffers.
    int printChanges(const std::vector<settings::SettingChange>& changes, ServoLink* link);
    // default --dry-run: every setting in force, as the factory restore may change each.
    int showFactoryRestore(ServoLink& link);
    // flash --dry-run's report: the package as checked, on the adapter of `link` (none: no adapter),
    // and whether it fits the servo there (nothing: no servo to compare with); exit status 2 for
    // a package of another model.
    int showPackageCheck(const QString& package, const firmware::CheckedPackage& checked, ServoLink* link,
                         std::optional<firmware::ModelFit> fit);

    Options options_;
    HidDeviceController& controller_;
    Console& console_;
    ServoDone servoDone_;
    ReportExchange::SleepFn sleep_;
    HistoryStore* history_;
    // The history's trouble is printed on the main thread, also when a batch worker met it.
    QObject notices_;
    bool troubleTold_ = false;
};
