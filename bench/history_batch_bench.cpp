// Sixteen batch workers of servoprog-cli program 1,000 simulated servos, once recording into a
// history of their own and once with --no-history: the wall times side by side, and how many
// entries the history holds (goal: exactly one per servo, none lost or doubled).
#include "bench/ShortRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kAdapters = 16;
constexpr int kServos = 1000;
constexpr int kShortServos = 32;

// Runs the program with its data folder in `data`, and gives its wall time in seconds, or a
// negative value when it failed.
double timed(const QStringList& arguments, const QString& data)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(SERVOPROG_CLI), arguments);
    if (!process.waitForFinished(1800000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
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
    if (timed({QStringLiteral("--simulate"), QStringLiteral("--no-history"), QStringLiteral("read"), QStringLiteral("-o"),
               settings},
              dir.path()) < 0) {
        std::fprintf(stderr, "history_batch_bench: cannot read the simulated servo's settings\n");
        return 1;
    }
    const QStringList batch{QStringLiteral("--simulate"), QStringLiteral("--adapters"), QString::number(kAdapters),
                            QStringLiteral("program"),    settings,                    QStringLiteral("--count"),
                            QString::number(servos)};
    const double recorded = timed(batch, dir.path());
    const double unrecorded = timed(QStringList{QStringLiteral("--no-history")} + batch, dir.path());
    if (recorded < 0 || unrecorded < 0) {
        std::fprintf(stderr, "history_batch_bench: a batch failed\n");
        return 1;
    }
    int entries = -1;
    int distinct = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
        db.setDatabaseName(dir.filePath(QStringLiteral("servoprog/history.sqlite")));
        QSqlQuery q(db);
        if (db.open() &&
            q.exec(QStringLiteral("SELECT count(*), count(DISTINCT id) FROM entries WHERE command = 'program'")) &&
            q.next()) {
            entries = q.value(0).toInt();
            distinct = q.value(1).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    std::printf("%d servos on %d adapters   recording   --no-history\n", servos, kAdapters);
    std::printf("wall time, s                %9.1f   %12.1f\n", recorded, unrecorded);
    std::printf("history entries             %9d   (goal %d, %d distinct)\n", entries, servos, distinct);
    return entries == servos && distinct == servos ? 0 : 1;
}
