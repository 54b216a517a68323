#include "cli/Batch.h"

#include "cli/ExitCode.h"
#include "cli/Interrupt.h"
#include "cli/LentController.h"
#include "cli/Output.h"
#include "cli/ServoLink.h"
#include "cli/WriteVerified.h"
#include "common/FileSystem.h"
#include "session/PollTimer.h"
#include "session/ServoSession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimer>

namespace {

// The start of a servo's line: its adapter and the servo.
} // namespace

struct Batch::Lane {
    HidDevice* device = nullptr;
    QThread* thread = nullptr;
    BatchWorker* worker = nullptr;
};

BatchWorker::BatchWorker(HidDevice* device, WriteRequest request, std::atomic<int>& claims, int limit,
                         const std::atomic<bool>& closed, HistoryStore* history, ReportExchange::SleepFn sleep)
    : device_(device)
    , request_(std::move(request))
    , claims_(claims)
    , limit_(limit)
    , closed_(closed)
    , history_(history)
    , sleep_(std::move(sleep))
{
}

BatchWorker::~BatchWorker() = default;

void BatchWorker::start()
{
    // Everything that talks to the adapter is made here, on the worker's own thread.
    lent_ = std::make_unique<LentController>();
    lent_->lend(device_);
    session_ = std::make_unique<ServoSession>(*lent_);
    if (sleep_)
        session_->setSleep(sleep_);
    // The session's history connection is made on this thread too, at the first entry.
    if (history_ != nullptr)
        session_->recordInto(*history_, FrontEnd::Batch);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &BatchWorker::tick);
    BindPollTimer(*timer_, *session_);
    // A poll names the family of any servo that answers it, none for one the pages are not made for.
    connect(session_.get(), &ServoSession::pageChosen, this,
            [this](Family family) { answeredWithoutPage_ = family == Family::None; });
    session_->deviceArrived(device_);
    if (!session_->adapterReady()) {
        emit adapterNotReady(device_->devicePath());
        return;
    }
    tick();
}

void BatchWorker::stop(QThread* home)
{
    delete timer_;
    timer_ = nullptr;
    session_.reset();
    lent_.reset();
    moveToThread(home);
}

void BatchWorker::tick()
{
    const bool there = servoThere();
    if (awaitingRemoval_) {
        awaitingRemoval_ = there;
        return;
    }
    if (!there || closed_)
        return;
    awaitingRemoval_ = true;
    // A batch that is full leaves further servos alone.
    if (limit_ > 0 && claims_.fetch_add(1) >= limit_)
        return;
    emit servoDone(programServo());
}

bool BatchWorker::servoThere()
{
    answeredWithoutPage_ = false;
    session_->poll();
    if (!answeredWithoutPage_)
        return session_->servoPresent();
    // A servo the pages are not made for is identified by READ, to be reported as refused rather
    // than waited for in silence. That READ is no operation of its own in the history.
    ServoSession::Operation unrecorded(*session_, std::nullopt);
    session_->read();
    return true;
}

ServoResult BatchWorker::programServo()
{
    ServoResult result;
    result.adapter = device_->devicePath();
    result.servo = session_->historyServo();
    if (request_.steps.dryRun) {
        const WriteOutcome preview = WriteVerified(*session_, request_);
        result.exitCode = preview.exitCode;
        result.error = preview.error;
        result.changes = preview.changes;
        return result;
    }
    ServoSession::Operation operation(*session_, HistoryCommand::Program);
    const WriteOutcome outcome = WriteVerified(*session_, request_);
    operation.finish(outcome.commandResult());
    // Told as programmed only once the entry says so.
    operation.close();
    result.recorded = session_->lastRecorded() != false;
    result.exitCode = outcome.exitCode;
    result.error = outcome.error;
    result.details = outcome.details;
    result.backup = outcome.backup;
    return result;
}

Batch::Batch(Cli& cli, HidDeviceController& controller, const Options& options, WriteRequest request,
             Cli::ServoDone servoDone, HistoryStore* history)
    : cli_(cli)
    , controller_(controller)
    , options_(options)
    , request_(std::move(request))
    , servoDone_(std::move(servoDone))
    , history_(history)
{
}

Batch::~Batch()
{
    for (const auto& lane : lanes_)
        stopLane(*lane);
}

int Batch::run()
{
    InterruptWatch interrupt;
    connect(&interrupt, &InterruptWatch::interrupted, this, [this] {
        interrupted_ = true;
        closed_ = true;
        finished_ = true;
        loop_.quit();
    });
    // A device object lives only until the handlers of its removal have returned.
    connect(&controller_, &HidDeviceController::arrival, this, &Batch::arrived, Qt::DirectConnection);
    connect(&controller_, &HidDeviceController::deviceUnplug, this, &Batch::removed, Qt::DirectConnection);
    // The log is opened before any servo is touched, so that a name it cannot take costs none.
    if (!options_.log.isEmpty() && !IsStandardStream(options_.log)) {
        QString why;
        if (!files::OpenPath(log_, options_.log, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, why))
            return cli_.fail(exitcode::kBadInput, QStringLiteral("Cannot create file %1: %2").arg(options_.log, why));
    }
    // An adapter asked for by a path that names none is no reason to wait.
    if (!options_.adapterPath.isEmpty()) {
        const QString missing = AdapterPathError(options_.adapterPath, PresentDevices(controller_));
        if (!missing.isEmpty())
            return cli_.fail(exitcode::kNoAdapter, missing);
    }
    bool noAdapter = false;
    QTimer::singleShot(static_cast<int>(options_.timeoutSeconds * 1000), this, [this, &noAdapter] {
        if (!lanes_.empty())
            return;
        noAdapter = true;
        loop_.quit();
    });
    loop_.exec();
    finished_ = true;
    closed_ = true;
    // Each worker ends the servo in hand before it stops; its result is then still on its way.
    for (const auto& lane : lanes_)
        stopLane(*lane);
    lanes_.clear();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (noAdapter)
        return cli_.fail(exitcode::kNoAdapter,
                         QStringLiteral("no adapter found within %1 s").arg(options_.timeoutSeconds));

    if (options_.dryRun) {
        if (options_.json)
            cli_.printJson({{QStringLiteral("summary"), QJsonObject{{QStringLiteral("would_change"), wouldChange_},
                                                                    {QStringLiteral("unchanged"), unchanged_},
                                                                    {QStringLiteral("failed"), failed_}}}});
        else
            cli_.print(QStringLiteral("would change %1, unchanged %2, failed %3").arg(wouldChange_).arg(unchanged_).arg(failed_));
        return interrupted_ ? exitcode::kInterrupted
               : worst_ > 0 ? worst_
                            : (wouldChange_ > 0 ? exitcode::kDiffers : exitcode::kOk);
    }
    if (options_.json)
        cli_.printJson({{QStringLiteral("summary"), QJsonObject{{QStringLiteral("programmed"), programmed_},
                                                                {QStringLiteral("failed"), failed_},
                                                                {QStringLiteral("not_recorded"), notRecorded_},
                                                                {QStringLiteral("rounded"), RoundedJson(request_.source.rounded)}}}});
    else
        cli_.print(QStringLiteral("programmed %1, failed %2").arg(programmed_).arg(failed_) +
                   (notRecorded_ > 0 ? QStringLiteral(", not recorded in the history %1").arg(notRecorded_) : QString()));
    return interrupted_ ? exitcode::kInterrupted : worst_;
}

void Batch::arrived(HidDevice* device)
{
    if (finished_ || std::any_of(lanes_.begin(), lanes_.end(), [device](const auto& l) { return l->device == device; }))
        return;
    const std::optional<PickedAdapter> picked = PickUpAdapter(controller_, device, options_.adapterPath);
    if (!picked)
        return;
    if (picked->device == nullptr) {
        const QString why = picked->why.isEmpty() ? QStringLiteral("in use") : picked->why;
        cli_.fail(exitcode::kNoAdapter, QStringLiteral("the adapter at %1 cannot be opened: %2").arg(device->devicePath(), why));
        return;
    }
    HidDevice* taken = picked->device;
    auto lane = std::make_unique<Lane>();
    lane->device = taken;
    lane->thread = new QThread;
    lane->worker = new BatchWorker(taken, request_, claims_, options_.count, closed_, history_, cli_.sleep());
    lane->worker->moveToThread(lane->thread);
    connect(lane->worker, &BatchWorker::servoDone, this, &Batch::done);
    connect(lane->worker, &BatchWorker::adapterNotReady, this, [this](const QString& path) {
        cli_.fail(exitcode::kNoAdapter, QStringLiteral("the adapter at %1 did not switch to servo mode").arg(path));
    });
    lane->thread->start();
    QMetaObject::invokeMethod(lane->worker, &BatchWorker::start, Qt::QueuedConnection);
    lanes_.push_back(std::move(lane));
    prompt(taken->devicePath());
}

QString Batch::counter() const
{
    const int n = servosDone();
    return options_.count > 0 ? QStringLiteral("[%1/%2]").arg(n).arg(options_.count) : QStringLiteral("[%1]").arg(n);
}

int Batch::servosDone() const
{
    return programmed_ + failed_ + wouldChange_ + unchanged_;
}

QString Batch::servoHead(const ServoResult& r) const
{
    return QStringLiteral("%1 %2  %3  %4  %5  ")
        .arg(counter(), r.adapter, r.servo.name, r.servo.productionDate, r.servo.firmwareVersion);
}

void Batch::prompt(const QString& adapter)
{
    // A batch whose last servos are all in hand wants none.
    if (options_.json || finished_ || (options_.count > 0 && claims_ >= options_.count))
        return;
    cli_.tellOperator(QStringLiteral("%1 next servo into %2").arg(counter(), adapter));
}

QJsonObject Batch::resultJson(const ServoResult& r) const
{
    // A dry run's servo on which the write would change something went as it should.
    const bool ok = r.exitCode == exitcode::kOk || (options_.dryRun && r.exitCode == exitcode::kDiffers);
    QJsonObject json{{QStringLiteral("number"), servosDone()},
                     {QStringLiteral("count"), options_.count > 0 ? QJsonValue(options_.count) : QJsonValue()},
                     {QStringLiteral("adapter"), r.adapter},
                     {QStringLiteral("servo"), ServoJson(r.servo)},
                     {QStringLiteral("result"), ResultJson(ok)},
                     {QStringLiteral("error"), ok ? QJsonValue() : ErrorJson(r.exitCode, r.error, r.details)},
                     {QStringLiteral("backup"), TextOrNull(r.backup)}};
    if (!r.recorded)
        json.insert(QStringLiteral("recorded"), false);
    return json;
}

void Batch::removed(HidDevice* device)
{
    const auto it = std::find_if(lanes_.begin(), lanes_.end(), [device](const auto& l) { return l->device == device; });
    if (it == lanes_.end())
        return;
    // The worker lets go of the device before the controller may delete it.
    stopLane(**it);
    lanes_.erase(it);
}

void Batch::stopLane(Lane& lane)
{
    if (lane.thread == nullptr)
        return;
    QThread* home = thread();
    BatchWorker* worker = lane.worker;
    QMetaObject::invokeMethod(worker, [worker, home] { worker->stop(home); }, Qt::BlockingQueuedConnection);
    lane.thread->quit();
    lane.thread->wait();
    delete lane.worker;
    delete lane.thread;
    lane.worker = nullptr;
    lane.thread = nullptr;
    controller_.checkIn(lane.device);
}

void Batch::done(const ServoResult& r)
{
    if (options_.dryRun && (r.exitCode == exitcode::kOk || r.exitCode == exitcode::kDiffers)) {
        previewed(r);
        return;
    }
    const bool programmed = r.exitCode == exitcode::kOk;
    if (programmed) {
        ++programmed_;
    } else {
        ++failed_;
        worst_ = std::max(worst_, r.exitCode);
    }
    if (!r.recorded) {
        ++notRecorded_;
        // Each servo lost to the history is told, not only the first trouble that cost it.
        cli_.tellAboutHistory(QStringLiteral("servo %1 on %2 was not recorded in the history").arg(r.servo.name, r.adapter));
    }
    const QJsonObject json = resultJson(r);
    log(json);
    if (options_.json) {
        cli_.printJson(json);
    } else {
        cli_.print(servoHead(r) + (programmed ? QStringLiteral("programmed") : QStringLiteral("failed: ") + r.error) +
                   (r.recorded ? QString() : QStringLiteral(" (not recorded in the history)")));
        for (const QString& line : r.details)
            cli_.print(counter() + QStringLiteral("     ") + line);
        if (!r.backup.isEmpty())
            cli_.print(counter() + QStringLiteral("     backup: ") + r.backup);
    }
    servoFinished(r, programmed);
}

void Batch::log(const QJsonObject& json)
{
    if (options_.log.isEmpty())
        return;
    QJsonObject logged = json;
    logged.insert(QStringLiteral("time"), TimeWord(QDateTime::currentDateTimeUtc()));
    // Unbuffered: each line is in the file once written, whatever ends the batch later.
    const QByteArray line = JsonLine(logged).toUtf8();
    if (!log_.isOpen())
        cli_.printJson(logged); // --log - logs on stdout
    else if (log_.write(line) != line.size() && !std::exchange(logFailed_, true))
        cli_.warn(QStringLiteral("Cannot write file %1: %2").arg(options_.log, log_.errorString()));
}

void Batch::previewed(const ServoResult& r)
{
    const bool changes = !r.changes.empty();
    ++(changes ? wouldChange_ : unchanged_);
    QJsonObject json = resultJson(r);
    json.insert(QStringLiteral("equal"), !changes);
    json.insert(QStringLiteral("differences"), ChangesJson(r.changes));
    log(json);
    if (options_.json) {
        cli_.printJson(json);
    } else {
        cli_.print(servoHead(r) + (changes ? QStringLiteral("would change") : QStringLiteral("unchanged")));
        for (const settings::SettingChange& change : r.changes)
            cli_.print(counter() + QStringLiteral("     ") + ChangeLine(change));
    }
    servoFinished(r, true);
}

void Batch::servoFinished(const ServoResult& r, bool ok)
{
    if (!ok && options_.bell)
        cli_.ring();
    if (servoDone_ && !finished_)
        servoDone_(r.adapter);
    if ((options_.count > 0 && servosDone() >= options_.count) || (!ok && options_.stopOnFailure)) {
        // Servos already being written on other adapters are finished and reported all the same.
        finished_ = true;
        closed_ = true;
        loop_.quit();
        return;
    }
    prompt(r.adapter);
}
