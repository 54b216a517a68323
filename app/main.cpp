#include "app/GuideTour.h"
#include "app/SimulatorPanel.h"
#include "app/Translations.h"
#include "app/Unit1.h"
#include "common/StderrWarnings.h"
#include "history/HistoryStore.h"
#include "link/HidapiController.h"
#include "sim/SimController.h"
#include "widgets/DeferredIcons.h"
#include "widgets/Guarded.h"
#include "widgets/Placement.h"
#include "widgets/QuitAfterFirstPaint.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// How long the window runs before --screenshot takes its picture, so that the notifications of
// start-up (a simulated adapter arriving, its first polls) have been handled.
constexpr int kScreenshotDelayMs = 1000;

struct Options {
    QCommandLineOption simulate{QStringLiteral("simulate"),
                                QStringLiteral("Run against the built-in simulated adapter with a servo attached, with a "
                                               "window of the simulator's controls beside the main window.")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                  QStringLiteral("Save a picture of the window as PNG to <file> and exit."),
                                  QStringLiteral("file")};
    QCommandLineOption guideScreenshots{
        QStringLiteral("guide-screenshots"),
        QStringLiteral("With --simulate: play what the user guide shows, on a history of its own, save each of its "
                       "pictures as PNG into <folder> and exit. Needs a display that can be read back, such as Xvfb, "
                       "and the demo firmware package where a build puts it (examples/demo-firmware.sfw beside the "
                       "program)."),
        QStringLiteral("folder")};
    QCommandLineOption quitAfterShow{QStringLiteral("quit-after-show"),
                                     QStringLiteral("Exit as soon as the window has been shown (for start-up timing).")};

    void addTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(
            QStringLiteral("Programs digital RC servos through a USB HID programming adapter."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOptions({simulate, screenshot, guideScreenshots, quitAfterShow});
    }
};

// --help, --version and a command line that cannot be used are answered on the terminal, which
// needs no display: only a command line that would start the window gets one.
bool answersOnTheTerminal(int argc, char* argv[], const Options& options)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    options.addTo(parser);
    return !parser.parse(arguments) || parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(QStringLiteral("version"));
}

void describeApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("servoprog"));
    QCoreApplication::setApplicationVersion(QLatin1String(appinfo::kVersion));
}

} // namespace

int main(int argc, char* argv[])
{
    SendWarningsToStderr();
    const Options options;
    if (answersOnTheTerminal(argc, argv, options)) {
        QCoreApplication core(argc, argv);
        describeApplication();
        QCommandLineParser parser;
        options.addTo(parser);
        parser.process(core); // prints and exits
    }

    QApplication app(argc, argv);
    describeApplication();
    QCommandLineParser parser;
    options.addTo(parser);
    parser.process(app);

    // The user's language from the system's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    const Translations translations{QLocale()};
    // The title is also the caption of the application's message boxes.
    QApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
    // The desktop entry's name lets Wayland find the program's icon.
    QGuiApplication::setDesktopFileName(QLatin1String(appinfo::kAppId));
    // One look on every desktop: the window's colours are made for this style.
    QApplication::setStyle(new DeferredIconStyle);

    // The history is off for the whole run when SERVOPROG_HISTORY says so (or says nonsense,
    // which the command line tool refuses and the window reports below).
    QString historyError;
    std::unique_ptr<HistoryStore> history;
    // The guide's pictures show a history and files made for them, never the user's.
    std::optional<QTemporaryDir> tourFiles;
    const bool tour = parser.isSet(options.guideScreenshots);
    if (tour && !parser.isSet(options.simulate)) {
        std::fprintf(stderr, "servoprog: --guide-screenshots needs --simulate\n");
        return 2;
    }
    if (tour) {
        tourFiles.emplace();
        history = std::make_unique<HistoryStore>(tourFiles->filePath(QStringLiteral("history.sqlite")));
    }
    else if (HistoryWantedByEnvironment(&historyError))
        history = std::make_unique<HistoryStore>(HistoryStore::standardPath());
    else if (!historyError.isEmpty())
        std::fprintf(stderr, "servoprog: %s; nothing is recorded\n", qPrintable(historyError));

    // A second instance says which one it is: in its title, and in its simulated adapter's path,
    // which the history records. The title is the application's name as well, which the desktop
    // adds to the title of every window that does not end in it: so each tool window of the second
    // instance says so too, and its main window is "Program Software (2)", not that followed by
    // "Program Software".
    const InstanceSlot slot(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (slot.index() > 0)
        QApplication::setApplicationDisplayName(
            QStringLiteral("%1 (%2)").arg(QLatin1String(kApplicationTitle)).arg(slot.index() + 1));
    // The simulator's bootloader as slow as the command line would make it.
    QString delayError;
    const std::optional<int> bootReplyMs =
        parser.isSet(options.simulate) ? ReplyDelayFromEnvironment(kBootReplyVariable, &delayError) : std::optional<int>(0);
    if (!bootReplyMs) {
        std::fprintf(stderr, "servoprog: %s\n", qPrintable(delayError));
        return 2;
    }

    std::unique_ptr<HidDeviceController> controller;
    std::unique_ptr<TForm1> window;
    std::unique_ptr<SimulatorPanel> panel;
    std::unique_ptr<GuideTour> guideTour;
    guarded(nullptr, [&] {
        SimController* sim = nullptr;
        SimAdapter* adapter = nullptr;
        if (parser.isSet(options.simulate)) {
            auto owned = std::make_unique<SimController>();
            sim = owned.get();
            sim->setBootReplyDelayMs(*bootReplyMs);
            if (slot.index() > 0)
                sim->setPathPrefix(QStringLiteral("sim%1").arg(slot.index() + 1));
            // The tour plugs the adapter in itself, to show it arrive.
            if (!tour) {
                adapter = sim->plugAdapter();
                adapter->servo = SimServo::family850();
            }
            controller = std::move(owned);
        } else {
            controller = std::make_unique<HidapiController>();
        }
        window = history ? std::make_unique<TForm1>(*controller, *history) : std::make_unique<TForm1>(*controller);
        // A picture of the window is taken without the panel.
        if (sim != nullptr && !parser.isSet(options.screenshot) && !tour)
            panel = std::make_unique<SimulatorPanel>(*sim, adapter);
        if (tour) {
            const QDir files(tourFiles->path());
            files.mkdir(QStringLiteral("servos"));
            guideTour = std::make_unique<GuideTour>(
                *window, *sim, QCoreApplication::applicationDirPath() + QStringLiteral("/examples/demo-firmware.sfw"),
                QDir(parser.value(options.guideScreenshots)), QDir(files.filePath(QStringLiteral("servos"))));
        }
    });
    // The exception display has said why.
    if (!window)
        return 1;
    // The icon the panel shows, once the window is on the screen: reading it loads Qt's SVG icon
    // engine, which the first frame does not need.
    new AfterFirstPaint(
        *window, [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/artwork/icon.svg"))); }, window.get());

    std::optional<QuitAfterFirstPaint> quitter;
    if (parser.isSet(options.quitAfterShow))
        quitter.emplace(*window);
    int status = 0;
    if (parser.isSet(options.screenshot)) {
        const QString file = parser.value(options.screenshot);
        QTimer::singleShot(kScreenshotDelayMs, window.get(), [&window, &status, file] {
            if (!window->grab().save(file, "PNG")) {
                std::fprintf(stderr, "servoprog: cannot write %s\n", qPrintable(file));
                status = 1;
            }
            QApplication::quit();
        });
    }
    // A second instance opens beside the first, not exactly on top of it.
    if (slot.index() > 0) {
        MoveOnScreen(*window, window->pos() + QPoint(slot.index(), slot.index()) * InstanceSlot::kOffset);
        window->setWindowTitle(QApplication::applicationDisplayName());
    }
    window->show();
    if (panel)
        window->keepBeside(*panel);
    if (guideTour)
        guideTour->start();
    QApplication::exec();
    return guideTour ? guideTour->status() : status;
}
