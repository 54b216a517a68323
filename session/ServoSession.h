#pragma once

#include "common/Phrase.h"
#include "firmware/Update.h"
#include "link/HidDevice.h"
#include "link/Protocol.h"
#include "link/ReportExchange.h"
#include "params/ParamBlock.h"
#include "params/SettingsFile.h"
#include "session/HistoryRecorder.h"
#include "session/IdentityFields.h"
#include "session/Page.h"
#include "session/ServoPoll.h"
#include "session/ServoState.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TXAes;

// How a command ended.
enum class CommandStatus {
    Done,     // the servo did what was asked
    NotReady, // refused before anything was sent: no ready adapter, no servo family, or a poll is busy
    NoServo,  // the identity reply named no known family
    Failed,   // an exchange on the wire failed or the servo refused
    Refused,  // what the user gave does not fit (a file or a package), or the page has no settings here
    Declined, // the user said no at a question: nothing was done
};

struct CommandResult {
    CommandStatus status = CommandStatus::Done;
    QString line;   // the status-log line the command reported; empty where it reported none
    // Why it was refused, where the status log does not say it: the window shows it in the user's
    // language, the command line in English.
    Phrase reason;

    CommandResult() = default;
    CommandResult(CommandStatus status, QString line, Phrase reason = {})
        : status(status)
        , line(std::move(line))
        , reason(std::move(reason))
    {
    }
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

// Puts settings into a block that is about to be written: those of family 850 or 855.
using BlockStore = std::function<void(Family family, ParamBlockBytes& block)>;

// Asked before a file is shown whose name field names another model than the servo attached, with
// the file and both models for the front end to ask in its own words; true shows it.
using OtherModelConfirm = std::function<bool(const settings::OtherModelFile& other)>;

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

// One adapter and the servo behind it: the connection, the poll, the settings page and
// every command. Widget-free, so that the window, the command-line tool and tests drive the same
// object. Every outcome is reported through the signals below (each status-log line as the user
// sees it) and, for commands, as a result.
//
// No command throws: each returns a CommandResult with its status-log line and, where the log does
// not say it, the reason for a front end to show.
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
        // Ends the command now, so that its entry is complete before a front end tells of its
        // success; see lastRecorded().
        void close();

    private:
        ServoSession& session_;
        bool closed_ = false;
    };
    // Whether the entry of the last command run was written to the history; nothing when the
    // session records nothing or the command had no entry.
    std::optional<bool> lastRecorded() const;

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
    // The window's WRITE: the page's values over the block re-read, as write() stores them. Refused
    // with the reason, nothing sent, for a servo without a page here and for a page of another
    // family than the servo's. The page then comes from the block written.
    CommandResult writePage();
    // DEFAULT: asks the servo to restore its factory settings, then reads its block back and shows
    // it. Silent and NotReady without a ready adapter or while a poll is busy; refused for a servo
    // without a page here. When recording, the block is read first, and nothing is sent when it
    // cannot be: the entry could not undo it.
    CommandResult restoreDefaults();

    // The settings page: shown through pageShown, edited by the front end through editPage.
    const Page& page() const { return page_; }
    // The values as the user edited them, for the page's family; values of another family are
    // ignored.
    void editPage(const settings::Settings& values);
    // OPEN: a configuration file of exactly 95 bytes whose name is text (or empty) and whose
    // settings lie in range for the family of the page it is shown on, as the page. Asks `confirm`
    // first when its name names another model than the servo attached (Declined on a no).
    // Refused with the reason, the page unchanged.
    CommandResult openConfig(const QString& path, const OtherModelConfirm& confirm);
    // SAVE: the page's values over the block the page came from. Refused with the reason when the
    // page is a servo's without settings here or the file cannot be written, no file changed.
    CommandResult saveConfig(const QString& path);
    // UPF: the whole firmware update, Done when it ended with "Success Update!". A package of
    // another model is Refused with its line; a package that cannot be used is Refused with the
    // reason and no line, once the bootloader is left, the adapter back in its mode and the poll
    // running again.
    CommandResult updateFirmware(TXAes& cipher, UpdatePrompts& prompts);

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
    // The block the last WRITE sent.
    const ParamBlockBytes& block() const { return block_; }
    // The block as the servo held it at the last READ or plug-in (or read back after DEFAULT), if
    // one arrived since the adapter was connected and the identity was last emptied.
    const std::optional<ParamBlockBytes>& servoBlock() const { return servoBlock_; }

    // The update's random source and the bootloader state it keeps.
    firmware::FirmwareUpdate& firmwareUpdate() { return update_; }
    // Replaces the protocol's pauses, so that benchmarks can take them apart from host work.
    void setSleep(ReportExchange::SleepFn sleep) { exchange_.setSleep(std::move(sleep)); }

    // Shows a block recorded earlier (by history entry `entryId`) on the page of its family, as
    // OPEN shows a file, for the user to WRITE as usual. Refused, with the reason, while a servo of
    // another model than `servo` is shown; nothing is sent to the servo.
    CommandResult showRecordedBlock(const HistoryServo& servo, const ParamBlockBytes& block, qint64 entryId);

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
    // The page is new: show its values (or, for a servo without a page, that it has none).
    void pageShown(const Page& page);

private:
    class UpdateHostAdapter;

    void connectAdapter();
    bool prepareAdapter();
    void disconnectAdapter();
    // No servo is known, nor shown: every identity field is emptied.
    void forgetServo();
    void showPluggedInServo(const PollOutcome& outcome);
    CommandResult report(CommandStatus status, const QString& line);
    CommandResult readServo();
    CommandResult writeServo(const BlockStore& store);
    CommandResult restoreServoDefaults();
    CommandResult writePageServo();
    // Where an update's end takes effect: the servo forgotten after new firmware, the poll running
    // again, the entry completed and then the closing line.
    CommandResult endUpdate(const firmware::UpdateResult& result, const QString& lastLine, Operation& operation);
    // The name of the servo last shown, as its block has it.
    QString shownServoName() const;
    // How the page and the history name the servo: its name and version.
    QString modelName() const;
    void showPage(Page page);
    void showServoPage(Family pageFamily, const ParamBlockBytes& block);
    // The servo as a block names it.
    HistoryServo historyServo(const ParamBlockBytes& block) const;
    void recordBlock(const ParamBlockBytes& block);
    // Reads the block for the history's "after" where a change's reply leaves it unknown.
    void readBackForRecord();

    HidDeviceController& controller_;
    ReportExchange exchange_;
    ServoState servo_;
    ServoPoll poll_;
    bool adapterPrepared_ = false;
    ServoInfo info_; // family aside: the poll and READ keep that in servo_
    ParamBlockBytes block_{};
    std::optional<ParamBlockBytes> servoBlock_;
    Page page_{{}, {Family::Full850, {}, {}}, {}, {}};
    firmware::FirmwareUpdate update_;
    std::unique_ptr<HistoryRecorder> recorder_;
};
