// What the history costs: a WRITE through the session against the simulator, with and without
// recording, the protocol's pauses taken out so that only host work is left (goal: recording, two
// commits now that the entry is written as started before the block goes out and completed after
// it, adds at most 2 ms); and `servoprog-cli history` listing 100 and 100,000 entries of a full history
// as a table (goal: 100,000 within 300 ms); with --short, a history of 10,000.
#include "cli/Cli.h"
#include "history/HistoryStore.h"
#include "session/ServoSession.h"
#include "sim/SimController.h"
#include "bench/ShortRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr double kRecordingGoalMs = 2.0;
constexpr double kListingGoalMs = 300.0;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void writeServo(benchmark::State& state)
{
    const bool recording = state.range(0) != 0;
    HistoryStore store(folder().filePath(QStringLiteral("writes.sqlite")));
    SimController jv1;
    SimAdapter* adapter = jv1.plugAdapter();
    adapter->servo = SimServo::family850();
    ServoSession session(jv1);
    if (recording)
        session.recordInto(store, FrontEnd::Window);
    session.setSleep([](int) {});
    QObject::connect(&jv1, &HidDeviceController::arrival, &session, &ServoSession::deviceArrived);
    jv1.announcePresent();
    QCoreApplication::processEvents();
    session.poll();
    if (session.family() != Family::Full850) {
        state.SkipWithError("no servo on the simulated adapter");
        return;
    }
    const BlockStore edit = [](Family, ParamBlockBytes& block) { block[blk::kTravel] = 77; };
    for (auto _ : state) {
        if (!session.write(edit).ok()) {
            state.SkipWithError("the WRITE failed");
            break;
        }
        state.PauseTiming();
        adapter->received.clear();
        state.ResumeTiming();
    }
    store.waitForTrim();
}

// Filling the full history takes most of a run; the short run fills a tenth of it.
constexpr int kShortHistory = 10000;
int fullEntries = kHistoryKeep;

// A history with `fullEntries` entries, filled once.
QString fullHistory()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("full.sqlite"));
        HistoryStore store(file);
        HistoryConnection connection(store);
        HistoryEntry entry;
        entry.frontEnd = FrontEnd::Batch;
        entry.adapter = QStringLiteral("/dev/hidraw3");
        entry.servo = {Family::Full850, QStringLiteral("SP 850"), QStringLiteral("2021-05-17"), QStringLiteral("V010E05")};
        entry.command = HistoryCommand::Program;
        entry.before = SimServo::family850().memory;
        entry.after = SimServo::family850().memory;
        entry.ok = true;
        entry.line = QStringLiteral("verified");
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
        for (int i = 0; i < fullEntries; ++i) {
            entry.time = start.addSecs(i);
            connection.add(entry);
        }
        store.waitForTrim();
        return file;
    }();
    return path;
}

void listHistory(benchmark::State& state)
{
    const QString path = fullHistory();
    SimController none;
    qint64 lines = 0;
    for (auto _ : state) {
        // As a process does it: the store made, the file opened, the table printed.
        HistoryStore store(path);
        Options options;
        options.command = QStringLiteral("history");
        options.limit = static_cast<int>(state.range(0));
        Console console;
        QString out;
        console.out = [&out](const QString& text) { out += text; };
        console.err = [](const QString&) {};
        console.outIsTerminal = true;
        Cli cli(options, none, console, {}, &store);
        if (cli.run() != 0) {
            state.SkipWithError("history failed");
            break;
        }
        lines = out.count(QLatin1Char('\n'));
    }
    state.counters["lines"] = static_cast<double>(lines);
}

BENCHMARK(writeServo)->ArgName("recording")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Prints what recording adds to a WRITE and how long the full listing took, beside their goals.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred)
                ms_[run.benchmark_name()] = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond ? 1e-3 : 1.0);
    }
    void Finalize() override
    {
        const auto at = [this](const std::string& name) {
            const auto it = ms_.find(name);
            return it != ms_.end() ? it->second : -1.0;
        };
        char line[200];
        std::snprintf(line, sizeof line, "WRITE: %.3f ms without recording, %.3f ms with; recording adds %.3f ms (goal %.1f ms)\n",
                      at("writeServo/recording:0/real_time"), at("writeServo/recording:1/real_time"),
                      at("writeServo/recording:1/real_time") - at("writeServo/recording:0/real_time"), kRecordingGoalMs);
        GetOutputStream() << line;
        std::snprintf(line, sizeof line, "history --limit 100: %.1f ms; --limit %d: %.1f ms (goal for 100000: %.0f ms)\n",
                      at("listHistory/limit:100/real_time"), fullEntries,
                      at("listHistory/limit:" + std::to_string(fullEntries) + "/real_time"), kListingGoalMs);
        GetOutputStream() << line;
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, double> ms_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchrun::BenchmarkArguments arguments(argc, argv);
    if (arguments.isShort())
        fullEntries = kShortHistory;
    benchmark::RegisterBenchmark("listHistory", listHistory)
        ->ArgName("limit")
        ->Arg(100)
        ->Arg(fullEntries)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(arguments.argc(), arguments.argv());
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
