#pragma once

#include "common/Family.h"
#include "common/UpdateEnd.h"
#include "firmware/Package.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

class ReportExchange;
class TXAes;

namespace firmware {

// The servo as the program knows it at the moment the update asks: READ, and an adapter plugged in
// or out while a dialog is open, change it during the update.
struct KnownServo {
    Family family = Family::None;
    QString name;
    bool pollBusy = false; // a poll is under way, or the last poll's exchange failed
};

// Whether a package fits the servo by its module name, as the update decides once the bootloader
// has accepted the package's model id: it fits, it is another model's (the update refuses it with
// Error 1031), or the servo's model cannot be told (the update asks before it goes on).
enum class ModelFit { Fits, OtherModel, Unknown };
ModelFit PackageFitsServo(const PackageHeader& header, const KnownServo& servo);

// What the update asks of the window that runs it.
class UpdateHost {
public:
    // Status log: append a line, replace the last line, repaint at once (the update keeps the
    // event loop waiting while it sends, so nothing else would paint the progress).
    virtual void addLine(const QString& line) = 0;
    virtual void replaceLastLine(const QString& line) = 0;
    virtual void repaintLog() = 0;
    // How far the transfer is, 0 to 99 percent as the log shows it, for a front end that shows it
    // in a form of its own too; repainted at once as the log is.
    virtual void transferProgressed(int /*percent*/) {}
    // The package file the user chose; empty when the user cancelled.
    virtual QString choosePackage() = 0;
    // Asks the user whether to go on; true for yes.
    virtual bool confirm(const QString& question) = 0;
    // The first programming frame (the erase) is about to go out: from here on the servo's
    // firmware changes. A host that keeps no record of it leaves this as it is.
    virtual void changeStarting() {}
    // Asked before each programming frame: true ends the transfer there, on the path of a
    // transfer that broke off (the bootloader is left; the servo needs a new update).
    virtual bool stopRequested() = 0;
    // READ, with all of its own status-log lines and updates of the servo's identity.
    virtual void runRead() = 0;
    // The servo as known now; asked for each time the update decides on it.
    virtual KnownServo knownServo() const = 0;

protected:
    ~UpdateHost() = default;
};

// How an update ended. Its closing status-log line is lines::UpdateClosing(end); the lines before
// it the update told its host.
struct UpdateResult {
    UpdateEnd end = UpdateEnd::NoAdapter;
    // Why the package cannot be used (UpdateEnd::Refused).
    std::optional<PackageError> refusal;
};

// Whether the poll may run again after an update that ended so: not while no adapter was ready,
// and not after a transfer that broke off, until the adapter is connected again.
constexpr bool PollResumes(UpdateEnd end)
{
    return end != UpdateEnd::NoAdapter && end != UpdateEnd::Stopped && end != UpdateEnd::TransferFailed;
}

// The UPF command: greets the servo's bootloader, loads the chosen package, agrees a fresh XOR
// mask, checks that the package fits the servo, sends every record as a masked frame and leaves
// the bootloader. A package that cannot be used is refused before any programming frame is sent,
// once the bootloader has been left and the adapter switched back to its mode; a cancelled choice
// of package ends the same way. Run it with the poll stopped.
class FirmwareUpdate {
public:
    UpdateResult run(ReportExchange& exchange, TXAes& xs1, UpdateHost& host);

    // Replaces the source of the mask's and the frames' filler bytes, so that an update can be
    // repeated byte for byte.
    void setRandom(RandomBytes random) { random_ = std::move(random); }
    // The mask agreed with the bootloader in the last update that got that far.
    const Frame& bootMask() const { return mask_; }

private:
    RandomBytes random_;
    Frame mask_{};
};

} // namespace firmware
