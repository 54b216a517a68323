// The cost of the status log's append and replace-last-line on a log of 100 and of 100 000
// lines, on a shown logView of the window's size.
#include "app/StatusLog.h"
#include "common/StatusLines.h"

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

BENCHMARK(appendLine)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(replaceLastLine)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
