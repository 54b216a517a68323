#pragma once

#include "cli/LentController.h"
#include "session/ServoSession.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

// Runs the event loop until `done` holds or the deadline passes; whether `done` holds.
bool WaitUntil(const std::function<bool()>& done, QDeadlineTimer deadline);

// The devices the controller finds attached, as it announces them once the event loop runs.
std::vector<HidDevice*> PresentDevices(HidDeviceController& controller);
// Runs the event loop as long as a controller takes to announce the devices attached at its start.
void SettleAnnouncements();
// Why `path` names no adapter among the devices `present` (nothing is there, or another kind of
// device); empty when it names one.
QString AdapterPathError(const QString& path, const std::vector<HidDevice*>& present);
// An adapter as a list of adapters names it: its stable name, and its path where that differs.
QString AdapterListed(const HidDevice& device);

// One adapter, chosen by its path or the first that arrives, with a servo session on it and the
// poll running from the event loop. For commands that work on one servo from the main thread.
class ServoLink : public QObject {
    Q_OBJECT
public:
    // With `history`, the session records its commands there. `sleep`, when given, replaces the
    // protocol's pauses (see ServoSession::setSleep).
    ServoLink(HidDeviceController& controller, QString adapterPath, HistoryStore* history = nullptr,
              ReportExchange::SleepFn sleep = {});
    ~ServoLink() override;

    // For a command that changes a servo: with several adapters attached and none asked for by
    // name, connectAdapter takes none and refuses (exitcode::kBadInput, the adapters in
    // errorDetails()), since the first to answer may be the wrong one.
    void refuseSeveralAdapters() { refuseSeveral_ = true; }
    // Ends the waits below early, with exitcode::kInterrupted, once `stop` holds.
    void stopWaitingWhen(std::function<bool()> stop) { stop_ = std::move(stop); }
    // Waits for the adapter and prepares it: 0, or the exit status with error() telling why. An
    // adapter asked for by a path that names none fails at once.
    int connectAdapter(QDeadlineTimer deadline, double seconds);
    // Waits for a servo on the connected adapter: 0, or the exit status with error() telling why.
    int waitForServo(QDeadlineTimer deadline, double seconds);

    // Whether the last poll found a servo of a type or version the pages are not made for.
    bool answeredWithoutPage() const { return answeredWithoutPage_; }

    ServoSession& session() { return session_; }
    const QString& error() const { return error_; }
    const QStringList& errorDetails() const { return errorDetails_; }
    QString adapterPath() const;

private:
    void arrived(HidDevice* device);
    void removed(HidDevice* device);
    void take(HidDevice* device);
    bool stopped() const { return stop_ && stop_(); }

    HidDeviceController& controller_;
    QString wantedPath_;
    LentController lent_;
    ServoSession session_;
    QTimer poll_;
    HidDevice* device_ = nullptr;
    // Every device the controller announced and has not unplugged.
    std::vector<HidDevice*> present_;
    // While the devices already attached are announced, none is taken.
    bool settling_ = false;
    bool refuseSeveral_ = false;
    bool removed_ = false;
    bool answeredWithoutPage_ = false;
    QString openError_;
    QString error_;
    QStringList errorDetails_;
    std::function<bool()> stop_;
};

// The exit status for a session command that did not succeed.
int ExitCodeOf(const CommandResult& result);
