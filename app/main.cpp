#include "app/Unit1.h"
#include "link/HidapiController.h"
#include "sim/SimController.h"

#include <QApplication>
#include <QCommandLineParser>

#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("servoprog"));
    QApplication::setApplicationVersion(QStringLiteral(SERVOPROG_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Programs digital RC servos through a USB HID programming adapter."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Run against the built-in simulated adapter with a servo attached."));
    parser.addOption(simulate);
    parser.process(app);

    // The title is also the caption of the application's message boxes.
    QApplication::setApplicationDisplayName(QStringLiteral("Program Software"));

    std::unique_ptr<HidDeviceController> controller;
    if (parser.isSet(simulate)) {
        auto sim = std::make_unique<SimController>();
        SimAdapter* adapter = sim->plugAdapter();
        adapter->servo = SimServo::family850();
        controller = std::move(sim);
    } else {
        controller = std::make_unique<HidapiController>();
    }

    TForm1 window(*controller);
    window.show();
    QApplication::exec();
    return 0;
}
