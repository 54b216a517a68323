#pragma once

#include "app/Unit1.h"
#include "sim/SimController.h"
#include "tests/support/Modals.h"

#include <QStringList>

#include <memory>

// A main window on the simulated adapter, built after the test has set the scene up.
class SimWindow {
public:
    SimController jv1;
    // Set before start() for a window that records there.
    HistoryStore* history = nullptr;

    // Creates the window, without the protocol's pauses, and lets the controller announce the
    // devices already present.
    TForm1& start();
    TForm1& form() { return *form_; }

    // Runs the queued notifications (arrivals, removals).
    static void settle();
    QStringList log() const;
    // Stops the poll timer so that the test drives every poll itself.
    void holdPoll();

private:
    std::unique_ptr<TForm1> form_;
};
