// Batch programming throughput: servoprog-cli programs 12 simulated servos on one adapter and on
// four, with the protocol's real pauses and the simulated operator's servo swaps, and the two are
// printed side by side with the speed-up. One worker per adapter should make four adapters close
// to four times as fast as one.
#include "bench/ShortRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kServos = 12;
constexpr int kShortServos = 4;

// Runs the program and gives its wall time in seconds, or a negative value when it failed.
double timed(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(SERVOPROG_CLI), arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    const int servos = benchrun::TakeShort(argc, argv) ? kShortServos : kServos;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.json"));
    if (timed({QStringLiteral("--simulate"), QStringLiteral("read"), QStringLiteral("-o"), settings}) < 0) {
        std::fprintf(stderr, "batch_bench: cannot read the simulated servo's settings\n");
        return 1;
    }
    const auto batch = [&settings, servos](int adapters) {
        return timed({QStringLiteral("--simulate"), QStringLiteral("--adapters"), QString::number(adapters),
                      QStringLiteral("program"), settings, QStringLiteral("--count"), QString::number(servos)});
    };
    const double one = batch(1);
    const double four = batch(4);
    if (one < 0 || four < 0) {
        std::fprintf(stderr, "batch_bench: a batch failed\n");
        return 1;
    }
    std::printf("%d servos          1 adapter   4 adapters\n", servos);
    std::printf("wall time, s      %9.2f   %10.2f\n", one, four);
    std::printf("servos per minute %9.1f   %10.1f\n", servos * 60 / one, servos * 60 / four);
    std::printf("speed-up                     %10.2fx (goal 3.5x)\n", one / four);
    return 0;
}
