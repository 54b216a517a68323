// Hours of use in one run: the window on the simulator through thousands of cycles of adapter
// plug and unplug, servo plug and unplug, READ, WRITE and a small firmware update, in random order
// and with unplugs at random reports. Prints resident memory and open file descriptors at the
// start and every 1,000 cycles, and at the end the growth after the first 1,000 beside the
// 2 MB this program allows itself. The first cycles open what the window opens once (the file
// dialog's watchers, fonts), so descriptors are compared from the 1,000th cycle on.
// Usage: soak_bench [--short] [cycles] [seed]   (default 10000 cycles, 300 with --short)

#include "app/Unit1.h"
#include "cipher/XAes.h"
#include "common/StatusLines.h"
#include "firmware/Package.h"
#include "firmware/Unit2.h"
#include "sim/SimController.h"
#include "bench/ShortRun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr long kAllowedGrowthKb = 2 * 1024;

long residentKb()
{
    long pages = 0;
    long resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr)
        return -1;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Bytes the allocator has handed out and not got back: tells a leak from a fragmented heap.
long heapInUseKb()
{
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

long openFds()
{
    return static_cast<long>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// Answers the update's dialogs as a user does: the package in the file dialog, yes to the question.
void answerDialogs(const QString& package)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* open = qobject_cast<QFileDialog*>(modal)) {
        if (auto* name = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(package);
        QMetaObject::invokeMethod(open, &QDialog::accept, Qt::QueuedConnection);
    } else if (auto* question = qobject_cast<TForm2*>(modal)) {
        QMetaObject::invokeMethod(question, &TForm2::btn1Click, Qt::QueuedConnection);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool brief = benchrun::TakeShort(argc, argv);
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : brief ? 300 : 10000;
    std::mt19937 random(argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 1U);
    const auto chance = [&random](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };

    QTemporaryDir folder;
    const QString plain = folder.filePath(QStringLiteral("package.txt"));
    const QString package = folder.filePath(QStringLiteral("package.sfw"));
    {
        QFile f(plain);
        if (!f.open(QIODevice::WriteOnly) || f.write("@8501SP850\r\n$0000\r\n:0400000001020304F2\r\n:00000001FF\r\n") < 0)
            return 1;
    }
    TXAes packer;
    firmware::PackFile(packer, plain, package);

    SimController jv1;
    TForm1 form(jv1);
    form.show();
    // The protocol's pauses are not slept: the soak is about what stays behind, not about time.
    form.session().setSleep([](int) {});
    QTimer dialogs;
    dialogs.setInterval(2);
    QObject::connect(&dialogs, &QTimer::timeout, [&package] { answerDialogs(package); });
    dialogs.start();

    const auto settle = [&] {
        QCoreApplication::processEvents();
        if (chance(20))
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(random)));
        QCoreApplication::processEvents();
    };

    std::printf("%8s %12s %12s %6s %8s\n", "cycles", "resident kB", "heap kB", "fds", "updates");
    const long startFds = openFds();
    std::printf("%8d %12ld %12ld %6ld %8d\n", 0, residentKb(), heapInUseKb(), startFds, 0);
    long afterFirstThousandKb = -1;
    long afterFirstThousandFds = -1;
    int updates = 0;
    int succeeded = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        SimAdapter* adapter = jv1.plugAdapter();
        adapter->mode = chance(50) ? 0 : 14;
        if (chance(80))
            adapter->servo = chance(70) ? SimServo::family850() : SimServo::family855();
        // An unplug at a random report of this cycle, for a third of the cycles.
        if (chance(33))
            adapter->addFault({SimFault::Kind::Unplug, -1, std::uniform_int_distribution<int>(0, 40)(random), 0});
        // The simulator deletes an unplugged adapter once its removal has gone through the event
        // loop; until then it is still there, unplugged.
        const auto attached = [&jv1, adapter] {
            const auto& devices = jv1.devices();
            return std::any_of(devices.begin(), devices.end(),
                               [adapter](const auto& d) { return d.get() == adapter && !d->unplugged(); });
        };
        settle(); // arrival and preparation
        for (int step = std::uniform_int_distribution<int>(3, 8)(random); step > 0; --step) {
            switch (std::uniform_int_distribution<int>(0, 5)(random)) {
            case 0: form.tmr1Timer(); break;
            case 1: form.imgReadClick(); break;
            case 2: form.img5Click(); break;
            case 3:
                if (chance(25)) {
                    ++updates;
                    form.imgUPFClick();
                    succeeded += form.statusLog().lines().endsWith(lines::kUpdateDone) ? 1 : 0;
                }
                break;
            case 4:
                if (attached())
                    adapter->setServo(std::nullopt);
                break;
            default:
                if (attached())
                    adapter->setServo(SimServo::family850());
                break;
            }
            settle();
        }
        if (attached())
            jv1.unplug(adapter);
        settle();

        if (cycle % 1000 == 0) {
            const long kb = residentKb();
            const long fds = openFds();
            if (cycle == 1000) {
                afterFirstThousandKb = kb;
                afterFirstThousandFds = fds;
            }
            std::printf("%8d %12ld %12ld %6ld %8d\n", cycle, kb, heapInUseKb(), fds, updates);
            std::fflush(stdout);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long endKb = residentKb();
    const long endFds = openFds();
    std::printf("%d cycles in %.0f s; %d updates, %d of them successful\n", cycles, seconds, updates, succeeded);
    std::printf("open file descriptors at the start %ld, after 1,000 cycles %ld, at the end %ld\n", startFds,
                afterFirstThousandFds, endFds);
    if (afterFirstThousandKb < 0)
        return 0;
    const long growth = endKb - afterFirstThousandKb;
    std::printf("resident memory after 1,000 cycles %ld kB, at the end %ld kB: growth %ld kB (allowed %ld kB)\n",
                afterFirstThousandKb, endKb, growth, kAllowedGrowthKb);
    return growth <= kAllowedGrowthKb && endFds == afterFirstThousandFds ? 0 : 1;
}
