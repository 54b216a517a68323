// The host's work per programming frame of a firmware update, against the simulated bootloader
// with no latency and no pauses: loading and checking the package, masking each frame, one
// report out and one in, and the progress line replaced and repainted on a shown status log.
// Beside it, the wire's limit: each frame takes one output and one input report, and each report
// at least one 1 ms interval of USB full speed, so no adapter does more than about 500 frames/s.
#include "app/StatusLog.h"
#include "bench/BenchPackage.h"
#include "cipher/XAes.h"
#include "firmware/Update.h"
#include "link/ReportExchange.h"
#include "sim/SimAdapter.h"
#include "bench/ShortRun.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr double kWireFramesPerSecond = 500.0;

class BenchHost final : public firmware::UpdateHost {
public:
    BenchHost(StatusLog& log, QString package)
        : log_(log)
        , package_(std::move(package))
    {
    }
    void addLine(const QString& line) override { log_.add(line); }
    void replaceLastLine(const QString& line) override { log_.replaceLast(line); }
    void repaintLog() override { log_.refresh(); }
    QString choosePackage() override { return package_; }
    bool confirm(const QString&) override { return true; }
    bool stopRequested() override { return false; }
    void runRead() override {}
    firmware::KnownServo knownServo() const override { return {Family::Full850, QStringLiteral("SP 850")}; }

private:
    StatusLog& log_;
    QString package_;
};

void updateFrames(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const int frames = records + 4;
    QTemporaryDir folder;
    const QString plain = folder.filePath(QStringLiteral("bench.txt"));
    const QString package = folder.filePath(QStringLiteral("bench.sfw"));
    {
        QFile file(plain);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the package text");
            return;
        }
        file.write(packageText(records));
    }
    TXAes xs1;
    firmware::PackFile(xs1, plain, package);

    QPlainTextEdit logView;
    logView.resize(697, 129);
    logView.show();
    StatusLog log(logView);
    BenchHost host(log, package);

    SimAdapter adapter(kAdapterVendorId, kAdapterProductId, QStringLiteral("USB Servo Programmer 2.0"));
    adapter.servo = SimServo::family850();
    ReportExchange exchange([](int) {});
    exchange.attach(adapter);
    exchange.setReady(true);
    firmware::FirmwareUpdate update;
    update.setRandom(firmware::RandomBytes(1));

    for (auto _ : state) {
        const bool succeeded = update.run(exchange, xs1, host).end == UpdateEnd::Updated;
        state.PauseTiming();
        adapter.received.clear();
        log.clear();
        state.ResumeTiming();
        if (!succeeded) {
            state.SkipWithError("the update failed");
            break;
        }
    }
    state.counters["frames"] = frames;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
}

// Prints each run's frame rate beside the wire's limit.
class WireReporter : public benchmark::ConsoleReporter {
public:
    WireReporter()
        : ConsoleReporter(OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("frames/s");
            if (run.error_occurred || rate == run.counters.end())
                continue;
            char line[160];
            std::snprintf(line, sizeof line, "%s: host %.0f frames/s, wire limit %.0f frames/s, host/wire %.0f\n",
                          run.benchmark_name().c_str(), rate->second.value, kWireFramesPerSecond,
                          rate->second.value / kWireFramesPerSecond);
            GetOutputStream() << line;
        }
    }
};

BENCHMARK(updateFrames)->Arg(200)->Arg(4000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchrun::BenchmarkArguments arguments(argc, argv);
    benchmark::Initialize(arguments.argc(), arguments.argv());
    WireReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
