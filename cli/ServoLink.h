#pragma once

#include "cli/LentController.h"
#include "session/ServoSession.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs the event loop until `done` holds or the deadline passes; whether `done` holds.
bool WaitUntil(const std::function<bool()>& done, QDeadlineTimer deadline);

// One adapter, chosen by its path or the first that arrives, with a servo session on it and the
// poll running from the event loop. For commands that work on one servo from the main thread.
class ServoLink : public QObject {
    Q_OBJECT
public:
    ServoLink(HidDeviceController& controller, QString adapterPath);
    ~ServoLink() override;

    // Waits for the adapter and prepares it: 0, or the exit status with error() telling why.
    int connectAdapter(QDeadlineTimer deadline, double seconds);
    // Waits for a servo on the connected adapter: 0, or the exit status with error() telling why.
    int waitForServo(QDeadlineTimer deadline, double seconds);

    ServoSession& session() { return session_; }
    const QString& error() const { return error_; }
    QString adapterPath() const;

private:
    void arrived(HidDevice* device);
    void removed(HidDevice* device);

    HidDeviceController& controller_;
    QString wantedPath_;
    LentController lent_;
    ServoSession session_;
    QTimer poll_;
    HidDevice* device_ = nullptr;
    bool removed_ = false;
    QString openError_;
    QString error_;
};

// The exit status for a session command that did not succeed.
int ExitCodeOf(const CommandResult& result);
