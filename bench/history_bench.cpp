// What the history costs: a WRITE through the session against the simulator, with and without
// recording, the protocol's pauses taken out so that only host work is left (goal: recording, two
// commits now that the entry is written as started before the block goes out and completed after
// it, adds at most 2 ms); and `servoprog-cli history` listing 100 and 100,000 entries of a full history
// as a table (goal: 100,000 within 300 ms); and the real program writing 100,000 entries entry by
// entry, `history --json` (goal: within 500 ms and 30 MB of resident memory) and `history export`,
// beside the program doing nothing but start; with --short, a history of 10,000.
#include "cli/Cli.h"
#include "history/HistoryStore.h"
#include "session/ServoSession.h"
#include "sim/SimController.h"
#include "bench/ShortRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <cstdint>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kRecordingGoalMs = 2.0;
constexpr double kListingGoalMs = 300.0;
constexpr double kStreamGoalMs = 500.0;
constexpr double kStreamGoalMb = 30.0;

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
        // Where the program finds its history with XDG_DATA_HOME set to the folder's "data".
        const QString file = folder().filePath(QStringLiteral("data/servoprog/history.sqlite"));
        QDir().mkpath(QFileInfo(file).absolutePath());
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

// One run of servoprog-cli, its output thrown away: wall time and peak resident memory.
struct ProcessCost {
    double ms = -1;
    double mb = -1;
};

// Starts programs from a process forked as the benchmark begins, before it has grown: a program
// started by exec keeps the peak resident memory of the process it replaced, so one started from
// the grown benchmark would show the benchmark's peak instead of its own.
class Launcher {
public:
    // Forks the launcher; call before any thread is started.
    Launcher()
    {
        int requests[2];
        int replies[2];
        if (::pipe(requests) != 0 || ::pipe(replies) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(requests[1]);
            ::close(replies[0]);
            serve(requests[0], replies[1]);
            ::_exit(0);
        }
        ::close(requests[0]);
        ::close(replies[1]);
        requests_ = requests[1];
        replies_ = replies[0];
    }
    ~Launcher()
    {
        if (pid_ <= 0)
            return;
        ::close(requests_);
        ::close(replies_);
        ::waitpid(pid_, nullptr, 0);
    }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Runs servoprog-cli with `arguments` and `environment` ("NAME=value") added.
    ProcessCost run(const std::vector<std::string>& arguments, const std::string& environment)
    {
        std::string request = environment + '\0';
        for (const std::string& a : arguments)
            request += a + '\0';
        const auto size = static_cast<std::uint32_t>(request.size());
        ProcessCost cost;
        if (pid_ <= 0 || !whole(::write(requests_, &size, sizeof size), sizeof size) ||
            !whole(::write(requests_, request.data(), size), size) ||
            !whole(::read(replies_, &cost, sizeof cost), sizeof cost))
            return {};
        return cost;
    }

private:
    static bool whole(ssize_t done, std::size_t size) { return done == static_cast<ssize_t>(size); }

    static void serve(int requests, int replies)
    {
        std::uint32_t size = 0;
        while (whole(::read(requests, &size, sizeof size), sizeof size)) {
            std::string request(size, '\0');
            if (!whole(::read(requests, request.data(), size), size))
                return;
            std::vector<char*> words;
            for (std::size_t at = 0; at < request.size(); at = request.find('\0', at) + 1)
                words.push_back(request.data() + at);
            const auto start = std::chrono::steady_clock::now();
            const pid_t child = ::fork();
            if (child == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::putenv(words.front());
                words.front() = const_cast<char*>(SERVOPROG_CLI);
                words.push_back(nullptr);
                ::execv(SERVOPROG_CLI, words.data());
                ::_exit(127);
            }
            int status = 0;
            rusage usage{};
            ProcessCost cost;
            if (child > 0 && ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
                cost = {took.count(), static_cast<double>(usage.ru_maxrss) / 1024.0}; // ru_maxrss is in KiB
            }
            if (!whole(::write(replies, &cost, sizeof cost), sizeof cost))
                return;
        }
    }

    pid_t pid_ = -1;
    int requests_ = -1;
    int replies_ = -1;
};

// The program writing the whole history to /dev/null, beside the program that only starts.
bool reportStreaming(Launcher& launcher)
{
    const QString data = QFileInfo(QFileInfo(fullHistory()).absolutePath()).absolutePath();
    const std::string environment = "XDG_DATA_HOME=" + data.toStdString();
    const std::string limit = std::to_string(fullEntries);
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        bool goal;
    };
    const std::vector<Case> cases{
        {"--version (start and exit)", {"--version"}, false},
        {"history --limit N (text)", {"history", "--limit", limit}, false},
        {"history --json --limit N", {"history", "--json", "--limit", limit}, true},
        {"history export --csv -", {"history", "export", "--csv", "-"}, false},
    };
    std::printf("servoprog-cli over a history of %d entries, output to /dev/null:\n", fullEntries);
    bool ran = true;
    for (const Case& c : cases) {
        const ProcessCost cost = launcher.run(c.arguments, environment);
        ran = ran && cost.ms >= 0;
        std::printf("  %-28s %8.1f ms %8.1f MB", c.label, cost.ms, cost.mb);
        if (c.goal)
            std::printf("   (goal for 100000: %.0f ms, %.0f MB)", kStreamGoalMs, kStreamGoalMb);
        std::printf("\n");
    }
    return ran;
}

} // namespace

int main(int argc, char** argv)
{
    Launcher launcher;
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
    return reportStreaming(launcher) ? 0 : 1;
}
