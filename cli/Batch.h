#pragma once

#include "cli/Cli.h"
#include "cli/WriteVerified.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class LentController;
class QThread;
class QTimer;
class ServoSession;

// What happened to one servo of a batch.
struct ServoResult {
    QString adapter;
    HistoryServo servo;
    int exitCode = 0; // 0 when programmed and verified
    QString error;
    QStringList details;
    bool recorded = true; // false when the history lost the servo's entry
    QString backup;       // where its block was backed up before the write; empty for none
    std::vector<settings::SettingChange> changes; // a dry run: what the write would change
};
Q_DECLARE_METATYPE(ServoResult)

// One adapter of a batch, on a thread of its own with its own servo session and poll, so that the
// protocol's pauses on one adapter hold up no other. Lives on its thread between start and stop.
class BatchWorker : public QObject {
    Q_OBJECT
public:
    // `claims` counts the servos taken on by all workers; past `limit` (when above 0), or once
    // `closed` is set, a servo is left alone.
    // With `history`, each servo programmed is recorded there. `sleep`, when given, replaces the
    // protocol's pauses (see ServoSession::setSleep).
    BatchWorker(HidDevice* device, WriteRequest request, std::atomic<int>& claims,
                int limit, const std::atomic<bool>& closed, HistoryStore* history, ReportExchange::SleepFn sleep = {});
    ~BatchWorker() override;

    void start();
    // Gives the adapter back to the worker's own controller and hands the worker to `home`.
    void stop(QThread* home);

signals:
    void servoDone(const ServoResult& result);
    void adapterNotReady(const QString& path);

private:
    void tick();
    // Polls; whether a servo is on the adapter, also one the pages are not made for.
    bool servoThere();
    ServoResult programServo();

    HidDevice* device_;
    WriteRequest request_;
    std::atomic<int>& claims_;
    int limit_;
    const std::atomic<bool>& closed_;
    HistoryStore* history_;
    ReportExchange::SleepFn sleep_;
    std::unique_ptr<LentController> lent_;
    std::unique_ptr<ServoSession> session_;
    QTimer* timer_ = nullptr;
    bool awaitingRemoval_ = false;
    bool answeredWithoutPage_ = false;
};

// `program`: a worker per adapter, results printed as they come, a summary at the end. A signal
// (SIGINT, SIGTERM, SIGHUP) lets the servos being written finish; every one of them is reported.
class Batch : public QObject {
    Q_OBJECT
public:
    Batch(Cli& cli, HidDeviceController& controller, const Options& options, WriteRequest request,
          Cli::ServoDone servoDone, HistoryStore* history);
    ~Batch() override;

    int run();

private:
    struct Lane;

    void arrived(HidDevice* device);
    void removed(HidDevice* device);
    void done(const ServoResult& result);
    // A dry run's servo: what the write would change on it.
    void previewed(const ServoResult& result);
    // Rings for a servo that failed (--bell), hands the servo back to the operator and ends the
    // batch once it is full, or at a failure with --stop-on-failure.
    void servoFinished(const ServoResult& result, bool ok);
    void stopLane(Lane& lane);
    // The servos done so far, previewed ones included.
    int servosDone() const;
    // "[n/N]" with the servos done so far and --count, "[n]" without it.
    QString counter() const;
    // The head of a servo's line: its counter, adapter, name, production date and firmware.
    QString servoHead(const ServoResult& result) const;
    // On stderr, for the operator: the adapter that wants the next servo.
    void prompt(const QString& adapter);
    // One servo's result as the --json line and the log have it.
    QJsonObject resultJson(const ServoResult& result) const;
    // Appends one servo's line to --log, with the time.
    void log(const QJsonObject& json);

    Cli& cli_;
    HidDeviceController& controller_;
    const Options& options_;
    WriteRequest request_;
    Cli::ServoDone servoDone_;
    HistoryStore* history_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::atomic<int> claims_{0};
    std::atomic<bool> closed_{false};
    int programmed_ = 0;
    int failed_ = 0;
    int notRecorded_ = 0;
    int wouldChange_ = 0; // a dry run's servos with differences
    int unchanged_ = 0;
    int worst_ = 0;
    bool finished_ = false;
    bool interrupted_ = false;
    QEventLoop loop_;
    // --log, open for appending from before the first servo on.
    QFile log_;
    bool logFailed_ = false;
};
