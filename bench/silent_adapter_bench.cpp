// How long the window stops responding while its adapter has gone silent: an adapter that is
// prepared and then never answers again, polled by the window's timer. A 10 ms heartbeat on the
// event loop shows the longest stretch between two of its beats and how many beats of a 3 s span
// came at all. Side by side: a device that waits its own bound of 2 s on every read (as every read
// did before exchanges chose their wait), and one that waits as long as each exchange asks.

#include "app/Unit1.h"
#include "link/Protocol.h"
#include "bench/ShortRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

constexpr int kDeviceBoundMs = 2000;
constexpr int kHeartbeatMs = 10;
constexpr int kSpanMs = 3000;
constexpr int kShortSpanMs = 1000;

// Answers the adapter-state request of the preparation (servo mode), then nothing ever again;
// every read waits its whole time, as a kernel read on a silent device does.
class SilentAdapter final : public HidDevice {
public:
    explicit SilentAdapter(bool perExchange)
        : perExchange_(perExchange)
    {
    }

    std::uint16_t vendorId() const override { return kAdapterVendorId; }
    std::uint16_t productId() const override { return kAdapterProductId; }
    QString productName() const override { return QStringLiteral("USB Servo Programmer 1.2"); }
    bool writeReport(const Report&) override { return true; }
    bool readReport(Report& report) override { return waitFor(report, kDeviceBoundMs); }
    bool readReportWithin(Report& report, int timeoutMs) override
    {
        return waitFor(report, perExchange_ ? timeoutMs : kDeviceBoundMs);
    }

private:
    bool waitFor(Report& report, int ms)
    {
        if (!prepared_) {
            prepared_ = true;
            report.fill(0);
            report[proto::kStatusByte] = 1;
            report[proto::kPayload] = proto::kModeServo;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    }

    bool perExchange_;
    bool prepared_ = false;
};

class OneAdapter final : public HidDeviceController {
public:
    explicit OneAdapter(HidDevice& device)
        : device_(device)
    {
        QTimer::singleShot(0, this, [this] { emit arrival(&device_); });
    }
    HidDevice* checkOutById(std::uint16_t, std::uint16_t) override { return &device_; }
    void checkIn(HidDevice*) override {}

private:
    HidDevice& device_;
};

struct Figures {
    qint64 longestGapMs = 0;
    int beats = 0;
};

Figures measure(bool perExchange, int spanMs)
{
    SilentAdapter adapter(perExchange);
    OneAdapter controller(adapter);
    TForm1 form(controller);
    form.show();
    QCoreApplication::processEvents(); // arrival and preparation; the poll timer starts

    Figures figures;
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer heartbeat;
    heartbeat.setInterval(kHeartbeatMs);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        figures.longestGapMs = std::max(figures.longestGapMs, now - last);
        last = now;
        ++figures.beats;
    });
    clock.start();
    heartbeat.start();
    while (clock.elapsed() < spanMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, kHeartbeatMs);
    return figures;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int spanMs = benchrun::TakeShort(argc, argv) ? kShortSpanMs : kSpanMs;
    QApplication app(argc, argv);
    const Figures before = measure(false, spanMs);
    const Figures after = measure(true, spanMs);
    std::printf("silent adapter, polled every 300 ms, over %d ms (a %d ms heartbeat: %d beats if never blocked)\n",
                spanMs, kHeartbeatMs, spanMs / kHeartbeatMs);
    std::printf("%-34s %18s %8s\n", "", "longest block (ms)", "beats");
    std::printf("%-34s %18lld %8d\n", "every read waits the device's 2 s", static_cast<long long>(before.longestGapMs),
                before.beats);
    std::printf("%-34s %18lld %8d\n", "each exchange chooses its wait", static_cast<long long>(after.longestGapMs),
                after.beats);
    return 0;
}
