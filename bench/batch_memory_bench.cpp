// Memory of a long batch: `program` on 16 simulated adapters, each servo recorded in a history,
// the protocol's pauses taken out and the simulated operator swapping servos as at a bench. The
// resident memory is printed every 1,000 servos beside the figure after the first 1,000 (goal:
// within 1 MB of it up to 10,000); with --short, 160 servos and a figure every 40.
#include "cli/Cli.h"
#include "history/HistoryStore.h"
#include "sim/SimController.h"
#include "sim/SimOperator.h"
#include "bench/ShortRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

// A full run takes ten samples (10,000 servos, one every 1,000) and a short run four (160, one
// every 40).
constexpr int kAdapters = 16;
constexpr int kServos = 10000;
constexpr int kEvery = 1000;
constexpr int kShortServos = 160;
constexpr int kShortEvery = 40;
// Only printed beside the growth: the program returns 0 whatever the growth is.
constexpr double kGoalMb = 1.0;

// Resident memory now, from /proc.
double residentMb()
{
    // The second field of statm counts resident pages. For example, 5,120 pages of 4,096 bytes
    // give 20 MB. A missing file or field gives -1.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
                             : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    // --short is taken out of argv before QCoreApplication is given the arguments.
    const bool brief = benchrun::TakeShort(argc, argv);
    const int servos = brief ? kShortServos : kServos;
    const int every = brief ? kShortEvery : kEvery;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    SimController sim;
    for (int i = 0; i < kAdapters; ++i) {
        SimAdapter* adapter = sim.plugAdapter();
        adapter->servo = SimServo::family850();
        adapter->keepsReceived = false;
    }
    SimOperator op(sim);
    const QString settings = dir.filePath(QStringLiteral("settings.svo"));
    {
        QFile file(settings);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // The settings file holds the simulated family-850 servo's own memory, kParamBlockSize
        // bytes of it.
        const ParamBlockBytes block = SimServo::family850().memory;
        file.write(reinterpret_cast<const char*>(block.data()), kParamBlockSize);
    }
    HistoryStore history(dir.filePath(QStringLiteral("history.sqlite")));

    std::vector<double> samples;
    int done = 0;
    // Each finished servo goes to the operator first, then every `every`-th one adds a sample.
    // With every at 40, the 40th, 80th, 120th and 160th servos do.
    const Cli::ServoDone servoDone = [&op, &done, &samples, every](const QString& path) {
        op.servoDone(path);
        if (++done % every == 0)
            samples.push_back(residentMb());
    };
    Options options;
    options.command = QStringLiteral("program");
    options.operands = {settings};
    options.count = servos;
    Console console;
    qint64 lines = 0;
    // Lines are counted, not printed; the count appears in the summary.
    console.out = [&lines](const QString&) { ++lines; };
    console.err = [](const QString& text) { std::fputs(text.toLocal8Bit().constData(), stderr); };
    sim.announcePresent();
    Cli cli(options, sim, console, servoDone, &history);
    // The sleep returns at once, so no pause costs any time.
    cli.setSleep([](int) {});
    const int status = cli.run();
    // No samples means fewer than `every` servos finished.
    if (status != 0 || samples.empty()) {
        std::fprintf(stderr, "batch_memory_bench: the batch ended with status %d after %d servos\n", status, done);
        return 1;
    }
    std::printf("program of %d simulated servos on %d adapters, %lld lines printed\n", servos, kAdapters,
                static_cast<long long>(lines));
    std::printf("servos   resident MB   since the first %d\n", every);
    for (std::size_t i = 0; i < samples.size(); ++i)
        std::printf("%6d   %11.2f   %+10.2f MB\n", static_cast<int>(i + 1) * every, samples[i], samples[i] - samples.front());
    const double growth = samples.back() - samples.front();
    // Growth is spread over the servos after the first sample. For example, ten samples and 0.5 MB
    // of growth give 512 KB over 9,000 servos, about 0.057 KB each. A single sample gives 0.
    const double perServo = samples.size() > 1 ? growth * 1024.0 / (static_cast<double>(samples.size() - 1) * every) : 0;
    std::printf("growth after the first %d: %.2f MB, %.3f KB per servo (goal: within %.0f MB for %d servos)\n", every,
                growth, perServo, kGoalMb, kServos);
    return 0;
}
