#pragma once

#include "app/Unit1.h"
#include "sim/SimController.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// A main window on the simulated adapter, built after the test has set the scene up.
class SimWindow {
public:
    SimController jv1;

    // Creates the window and lets the controller announce the devices already present.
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

// Answers the modal dialogs that `action` opens, one step per dialog in the order they appear.
void withModals(const std::function<void()>& action, std::vector<std::function<void(QWidget*)>> steps);

// A step that chooses `path` in a file dialog.
std::function<void(QWidget*)> chooseFile(const QString& path);
// A step that cancels a dialog.
std::function<void(QWidget*)> cancelDialog();
// A step that records a message box's text and closes it with its default answer, or `button`.
std::function<void(QWidget*)> answerMessage(QString* text = nullptr, int button = 0);
