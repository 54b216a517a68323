#pragma once

#include "firmware/Update.h"
#include "link/HidDevice.h"
#include "link/Protocol.h"
#include "link/ReportExchange.h"
#include "params/ParamBlock.h"
#include "session/HistoryRecorder.h"
#include "session/IdentityFields.h"
#include "session/ServoPoll.h"
#include "session/ServoState.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TXAes;

// How a command ended.
enum class CommandStatus {
    Done,     // the servo did what was asked
    NotReady, // refused before anything was sent: no ready adapter, no servo family, or a poll is busy
    NoServo,  // the identity reply named no known family
    Failed,   // an exchange on the wire failed or the servo refused
};

struct CommandResult {
    CommandStatus status = CommandStatus::Done;
    QString line; // the status-log line the command reported; empty where it reported none

    bool ok() const { return status == CommandStatus::Done; }
};

// What is known of the servo behind the adapter, as the poll and READ found it.
struct ServoInfo {
    Family family = Family::None;
    QString name;
    QString productionDate; // year/month/day without leading zeros; empty until a block was read
    QString version;        // "V" and three bytes in hexadecimal, e.g. V010E05
    bool defaultRestoreAllowed = false;
};

// Puts what the user edited into a block that is about to be written or saved: the settings of
// the page of that family, 850 or 855.
using BlockStore = std::function<void(Family family, ParamBlockBytes& block)>;

// The questions a firmware update asks the user.
class UpdatePrompts {
public:
    // The package file to load; empty when the user cancelled.
    virtual QString choosePackage() = 0;
    // Whether to flash a package whose fit the program cannot check; true for yes.
    virtual bool confirm(const QString& question) = 0;
    // Asked before each programming frame; true abandons the transfer there (the bootloader is
    // left and the servo needs a new update). A front end that cannot be interrupted keeps this.
    virtual bool stopRequested() { return false; }

protected:
    ~UpdatePrompts() = default;
};

// One adapter and the servo behind it: the connection, the poll, the shared parameter block and
// every command. Widget-free, so that the window, the command-line tool and tests drive the same
// object. Every outcome is reported through the signals below (each status-log line as the user
// sees it) and, for commands, as a result.
//
// Exceptions: openConfig and saveConfig throw std::runtime_error with the user's message, and
// updateFirmware throws firmware::PackageError for a package that cannot be used, once it has
// left the bootloader, put the adapter back in its mode and restarted the poll.
class ServoSession : public QObject {
    Q_OBJECT
public:
    // How often a front end's poll timer runs poll().
    static constexpr int kPollPeriodMs = 300;
    static_assert(proto::kQuickReplyMs < kPollPeriodMs, "a silent adapter must not hold up the poll after it");

    explicit ServoSession(HidDeviceController& controller, QObject* parent = nullptr);
    // Gives a held adapter back as it is: nothing is sent to it.
    ~ServoSession() override;

    // Records every command from now on in `store` as one entry, as run from `frontEnd`. To have
    // the block before its change, DEFAULT then reads the block first. Call on the thread that
    // runs the commands; the store must outlive the session.
    void recordInto(HistoryStore& store, FrontEnd frontEnd);

    // A command of a front end made of several of the session's commands (a verified write, a
    // restore, a batch's programming), recorded as one entry: the commands run while it lives add
    // to it, and its result is the one given to finish() (a command left without one is recorded
    // as failed). With no command, nothing run while it lives is recorded.
    class Operation {
    public:
        Operation(ServoSession& session, std::optional<HistoryCommand> command);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;
        CommandResult finish(const CommandResult& result);

    private:
        ServoSession& session_;
    };

    // The controller's notifications; call them directly from its signals.
    void deviceArrived(HidDevice* device);
    void deviceRemoved(HidDevice* device);
    // One tick of the poll timer (see pollTimerWanted).
    void poll();

    // READ: identifies the servo again and reports its block.
    CommandResult read();
    // WRITE: re-reads the block, lets `store` put the edits in (family 850 and 855 only; a block
    // of family 760 goes back as read), and writes the block. When the block read names another
    // servo than the one last shown, nothing is written and that servo is shown as a plug-in is.
    CommandResult write(const BlockStore& store);
    // DEFAULT: asks the servo to restore its factory settings. Silent and NotReady without a
    // ready adapter or while a poll is busy.
    CommandResult restoreDefaults();
    // OPEN and SAVE of a configuration file through the shared block.
    void openConfig(const QString& path);
    void saveConfig(const QString& path, const BlockStore& store);
    // UPF: the whole firmware update; true when it ended with "Success Update!".
    bool updateFirmware(TXAes& cipher, UpdatePrompts& prompts);

    bool adapterReady() const { return exchange_.isReady(); }
    // Whether the last preparation of an adapter succeeded; decides whether its removal is reported.
    bool adapterPrepared() const { return adapterPrepared_; }
    const HidDevice* adapter() const { return exchange_.adapter(); }
    bool pollBusy() const { return servo_.pollBusy; }
    bool servoPresent() const { return servo_.servoPresent; }
    Family family() const { return servo_.family; }
    const QString& servoName() const { return info_.name; }
    ServoInfo info() const;
    // The servo as known now, as the history records it: trimmed name, production date as
    // YYYY-MM-DD (empty until a block was read).
    HistoryServo historyServo() const;
    // The shared block: filled by WRITE and OPEN, written by WRITE and SAVE.
    const ParamBlockBytes& block() const { return block_; }
    // The block as the servo held it at the last READ or plug-in, if one arrived since the
    // adapter was connected.
    const std::optional<ParamBlockBytes>& servoBlock() const { return servoBlock_; }

    // The update's random source and the bootloader state it keeps.
    firmware::FirmwareUpdate& firmwareUpdate() { return update_; }
    // Replaces the protocol's pauses, so that benchmarks can take them apart from host work.
    void setSleep(ReportExchange::SleepFn sleep) { exchange_.setSleep(std::move(sleep)); }

    // Shows a block recorded earlier on the page of its family, as OPEN shows a file, for the
    // user to WRITE as usual. Refused, with the reason, while a servo of another model than
    // `servo` is shown; nothing is sent to the servo.
    std::optional<QString> showRecordedBlock(const HistoryServo& servo, const ParamBlockBytes& block);

signals:
    // The status log.
    void lineAdded(const QString& line);
    void lastLineReplaced(const QString& line);
    void logCleared();
    // The update keeps the event loop waiting while it sends: the log must be repainted at once.
    void logRepaintWanted();
    // A firmware transfer has sent `percent` of the package (0 to 99; the log says the same).
    void updateProgressed(int percent);

    void linkChanged(bool connected);
    // The poll timer (kPollPeriodMs) is to run or to stop.
    void pollTimerWanted(bool running);
    // A poll classified the servo: show the page of this family.
    void pageChosen(Family family);
    void identityShown(IdentityPanel panel, const IdentityFields& fields);
    // Every identity field of both panels back to empty.
    void identityReset();
    void defaultRestoreAllowedChanged(bool allowed);
    // Show this block in the editor of this family's page.
    void blockShown(Family family, const ParamBlockBytes& block);

private:
    class UpdateHostAdapter;

    void connectAdapter();
    bool prepareAdapter();
    void disconnectAdapter();
    void resetIdentity();
    void showPluggedInServo(const PollOutcome& outcome);
    CommandResult report(CommandStatus status, const QString& line);
    CommandResult readServo();
    CommandResult writeServo(const BlockStore& store);
    CommandResult restoreServoDefaults();
    // The servo as a block names it.
    HistoryServo historyServo(const ParamBlockBytes& block) const;
    void recordBlock(const ParamBlockBytes& block);

    HidDeviceController& controller_;
    ReportExchange exchange_;
    ServoState servo_;
    ServoPoll poll_;
    bool adapterPrepared_ = false;
    ServoInfo info_; // family aside: the poll and READ keep that in servo_
    ParamBlockBytes block_{};
    std::optional<ParamBlockBytes> servoBlock_;
    firmware::FirmwareUpdate update_;
    std::unique_ptr<HistoryRecorder> recorder_;
};
