// A firmware update through the main window, as a user runs it: UPF clicked, the package chosen
// in the file dialog, the progress shown in the status log. The simulated adapter answers at once
// and the protocol's pauses are taken out, so the gaps between programming frames on the wire are
// the host's own work per record. Beside it, in the same run, the same update through the servo
// session alone (no window, no log), and the goal of 25,000 records per second: 2 % of the 2 ms a
// record needs on a full-speed USB wire.
#include "app/Unit1.h"
#include "bench/BenchPackage.h"
#include "cipher/XAes.h"
#include "firmware/Package.h"
#include "link/Protocol.h"
#include "sim/SimController.h"
#include "bench/ShortRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRecords = 4000;
constexpr int kRuns = 5;
constexpr int kShortRecords = 500;
constexpr double kGoalRecordsPerSecond = 25000;

using Clock = std::chrono::steady_clock;

// Records the time of every programming frame the adapter receives.
struct FrameClock {
    explicit FrameClock(SimAdapter& adapter)
    {
        adapter.onReport = [this](const Report& report) {
            if (report[1] == proto::kCmdBootProgram)
                times.push_back(Clock::now());
        };
    }
    // Records per second over the gaps between the first and the last frame.
    double rate() const
    {
        if (times.size() < 2)
            return 0;
        const double seconds = std::chrono::duration<double>(times.back() - times.front()).count();
        return static_cast<double>(times.size() - 1) / seconds;
    }
    std::vector<Clock::time_point> times;
};

SimAdapter* plugServo(SimController& controller)
{
    SimAdapter* adapter = controller.plugAdapter(QStringLiteral("USB Servo Programmer 2.0"));
    adapter->mode = proto::kModeServo;
    adapter->servo = SimServo::family850();
    return adapter;
}

double throughTheWindow(const QString& package)
{
    SimController jv1;
    SimAdapter* adapter = plugServo(jv1);
    TForm1 form(jv1);
    form.session().setSleep([](int) {});
    form.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    form.tmr1Timer();
    FrameClock clock(*adapter);

    // Answers the file dialog as a user does: the path typed into the name field, then Open.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(package);
            static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept checks the name
        }
    });
    driver.start(5);
    form.findChild<QAbstractButton*>(QStringLiteral("vgcrnrbtnCornerButton5"))->click();
    if (form.statusLog().lines().constLast() != QLatin1String("Success Update!")) {
        std::fprintf(stderr, "window_update_bench: the update through the window failed\n");
        return 0;
    }
    return clock.rate();
}

class Answers final : public UpdatePrompts {
public:
    explicit Answers(QString package)
        : package_(std::move(package))
    {
    }
    QString choosePackage() override { return package_; }
    bool confirm(const QString&) override { return true; }

private:
    QString package_;
};

double throughTheSession(const QString& package)
{
    SimController jv1;
    SimAdapter* adapter = plugServo(jv1);
    ServoSession session(jv1);
    session.setSleep([](int) {});
    QObject::connect(&jv1, &HidDeviceController::arrival, &session, &ServoSession::deviceArrived,
                     Qt::DirectConnection);
    QCoreApplication::processEvents();
    session.poll();
    FrameClock clock(*adapter);
    TXAes cipher;
    Answers answers(package);
    if (!session.updateFirmware(cipher, answers).ok()) {
        std::fprintf(stderr, "window_update_bench: the update through the session failed\n");
        return 0;
    }
    return clock.rate();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool brief = benchrun::TakeShort(argc, argv);
    const int records = brief ? kShortRecords : kRecords;
    const int runs = brief ? 1 : kRuns;
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));

    QTemporaryDir folder;
    const QString plain = folder.filePath(QStringLiteral("bench.txt"));
    const QString package = folder.filePath(QStringLiteral("bench.sfw"));
    QFile text(plain);
    if (!text.open(QIODevice::WriteOnly) || text.write(packageText(records)) < 0)
        return 1;
    text.close();
    TXAes xs1;
    firmware::PackFile(xs1, plain, package);

    std::vector<double> window;
    std::vector<double> session;
    for (int run = 0; run < runs; ++run) {
        window.push_back(throughTheWindow(package));
        session.push_back(throughTheSession(package));
    }
    std::printf("firmware update of %d records, simulated adapter without latency, %d runs (median)\n", records,
                runs);
    std::printf("  through the window   %8.0f records/s   %6.1f us per record\n", median(window),
                1e6 / median(window));
    std::printf("  through the session  %8.0f records/s   %6.1f us per record\n", median(session),
                1e6 / median(session));
    std::printf("  goal                 %8.0f records/s   window / goal %.2f\n", kGoalRecordsPerSecond,
                median(window) / kGoalRecordsPerSecond);
    return median(window) > 0 && median(session) > 0 ? 0 : 1;
}
