#pragma once

#include "sim/SimAdapter.h"
#include "sim/SimServo.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class SimController;

// The simulator's controls, a small tool window beside the main window when it runs with
// --simulate: plug and unplug the adapter and the servo (a servo taken out keeps its memory; "New
// servo" brings a fresh one), choose the servo's model (the servo is replugged as that model), and
// make the next command's reply fail, or the next poll's. Everything goes through the simulated controller, so the main window sees it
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


    // How long a replugged servo stays out: longer than two polls, so that the window sees it go.
    static constexpr int kReplugMs = 700;

private:
    void toggleAdapter();
    void toggleServo();
    // Out at once, and in again as `fresh` after kReplugMs, as a hand would swap it.
    void replug(SimServo fresh);
    void failNextReply(SimFault::Kind kind);
    void refresh();

    SimController& controller_;
    SimAdapter* adapter_ = nullptr;
    bool servoAttached_ = true;
    // The servo last taken out, with its memory, for the next attach.
    std::optional<SimServo> removed_;
    QPushButton* adapterButton_ = nullptr;
    QPushButton* servoButton_ = nullptr;
    QComboBox* modelBox_ = nullptr;
    QCheckBox* nextPollBox_ = nullptr;
};
