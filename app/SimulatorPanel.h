#pragma once

#include "sim/SimAdapter.h"
#include "sim/SimServo.h"

#include <QWidget>

class QComboBox;
class QPushButton;
class SimController;

// The simulator's controls, a small tool window beside the main window when it runs with
// --simulate: plug and unplug the adapter and the servo, choose the servo's model, and make the
// next reply fail. Everything goes through the simulated controller, so the main window sees it
// exactly as it would see hardware.
class SimulatorPanel : public QWidget {
    Q_OBJECT
public:
    // The adapter that is plugged in now, if any, is the one the panel controls.
    SimulatorPanel(SimController& controller, SimAdapter* adapter, QWidget* parent = nullptr);

    // The models a servo can be attached as: each family and type the poll knows, and one it
    // does not.
    static QStringList modelNames();
    static SimServo model(int index);

    // Places the panel just right of `window`, or where it fits on that screen.
    void placeBeside(const QWidget& window);

private:
    void toggleAdapter();
    void toggleServo();
    void failNextReply(SimFault::Kind kind);
    void refresh();

    SimController& controller_;
    SimAdapter* adapter_ = nullptr;
    bool servoAttached_ = true;
    QPushButton* adapterButton_ = nullptr;
    QPushButton* servoButton_ = nullptr;
    QComboBox* modelBox_ = nullptr;
};
