// The cost of the status log's append and replace-last-line on a log of 100 and of 100 000
// lines (10 000 with --short), on a shown logView of the window's size.
#include "app/StatusLog.h"
#include "common/StatusLines.h"
#include "bench/ShortRun.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <benchmark/benchmark.h>

namespace {

struct ShownLog {
    explicit ShownLog(int lines)
    {
        logView.resize(697, 129);
        logView.show();
        for (int i = 0; i < lines; ++i)
            log.add(QStringLiteral("Update %1%").arg(i % 100));
        QCoreApplication::processEvents();
    }

    // Takes the last line away again, so that every iteration sees the same length.
    void dropLastLine()
    {
        QTextCursor cursor(logView.document());
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }

    QPlainTextEdit logView;
    StatusLog log{logView};
};

void appendLine(benchmark::State& state)
{
    ShownLog shown(static_cast<int>(state.range(0)));
    const QString line = lines::kWriteDone;
    for (auto _ : state) {
        shown.log.add(line);
        state.PauseTiming();
        shown.dropLastLine();
        state.ResumeTiming();
    }
}

void replaceLastLine(benchmark::State& state)
{
    ShownLog shown(static_cast<int>(state.range(0)));
    int percent = 0;
    for (auto _ : state) {
        shown.log.replaceLast(QStringLiteral("Update %1%").arg(percent));
        percent = (percent + 1) % 100;
    }
}

// Filling the long log takes most of a run; the short run fills a tenth of it.
constexpr int kLongLog = 100000;
constexpr int kShortLongLog = 10000;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchrun::BenchmarkArguments arguments(argc, argv);
    const int longLog = arguments.isShort() ? kShortLongLog : kLongLog;
    benchmark::RegisterBenchmark("appendLine", appendLine)->Arg(100)->Arg(longLog)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("replaceLastLine", replaceLastLine)->Arg(100)->Arg(longLog)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(arguments.argc(), arguments.argv());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
