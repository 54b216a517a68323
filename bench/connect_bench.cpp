// From the adapter's arrival to the servo's parameters shown, with the simulated adapter at zero
// latency: the pauses the protocol requires are counted, not slept, so what the clock measures
// is the host's own work.
#include "app/Unit1.h"
#include "common/StatusLines.h"
#include "sim/SimController.h"
#include "bench/ShortRun.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = benchrun::TakeShort(argc, argv) ? 10 : 200;
    QApplication app(argc, argv);

    std::vector<double> hostMs;
    int pausesMs = 0;
    for (int run = 0; run < runs; ++run) {
        SimController jv1;
        TForm1 form(jv1);
        int requested = 0;
        form.session().setSleep([&requested](int ms) { requested += ms; });
        SimAdapter* adapter = jv1.plugAdapter();
        adapter->servo = SimServo::family850();

        const auto start = std::chrono::steady_clock::now();
        QCoreApplication::processEvents(); // arrival: check-out, mode handshake, poll started
        form.tmr1Timer();                  // the poll that finds the servo and shows its block
        const auto end = std::chrono::steady_clock::now();

        if (form.statusLog().lines().value(2) != lines::kServoPlugIn) {
            std::fprintf(stderr, "the servo was not shown\n");
            return 1;
        }
        hostMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        pausesMs = requested;
    }
    std::sort(hostMs.begin(), hostMs.end());
    std::printf("arrival to parameters shown (%d runs)\n", runs);
    std::printf("  pauses the protocol requires: %d ms\n", pausesMs);
    std::printf("  host work: median %.3f ms, best %.3f ms, 90th percentile %.3f ms\n", hostMs[hostMs.size() / 2],
                hostMs.front(), hostMs[hostMs.size() * 9 / 10]);
    std::printf("  total at zero latency: %.1f ms\n", pausesMs + hostMs[hostMs.size() / 2]);
    return 0;
}
