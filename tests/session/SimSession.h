#pragma once

#include "session/ServoSession.h"
#include "sim/SimController.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

// The questions of an update, answered as the test set them up.
class FakePrompts final : public UpdatePrompts {
public:
    QString package; // the package chosen; empty: the user cancels
    bool yes = true; // the answer to every confirmation
    std::function<void()> whileChoosing; // runs (once) while the package is being chosen
    int packageQuestions = 0;
    QStringList questions;

    QString choosePackage() override;
    bool confirm(const QString& question) override;
};

// What a front end would show of one identity panel.
struct Panel {
    QString version;
    QString name;
    QString productionDate;

    bool operator==(const Panel&) const = default;
};

// A session on the simulated adapter, with everything it reported recorded as a front end would
// keep it.
class SimSession : public ::testing::Test {
protected:
    SimSession();

    // Plugs in an adapter in servo mode with `servo` behind it, connected and with an empty log.
    SimAdapter* connectServo(std::optional<SimServo> servo, const QString& product = QStringLiteral("USB Servo Programmer 1.2"));
    // Runs the queued notifications of the controller (arrivals, removals).
    static void settle();
    void unplug(SimAdapter* device);

    const Panel& panel(IdentityPanel which) const { return panels_[which == IdentityPanel::Full ? 0 : 1]; }

    SimController jv1;
    ServoSession session{jv1};
    FakePrompts prompts;

    // The status log with its clearing and replacing applied, how often it was cleared, and every
    // line added to it.
    QStringList log;
    QStringList said;
    int logClears = 0;
    int logRepaints = 0;
    // The last value of each state signal; nullopt while it was not reported.
    std::optional<bool> linked;
    std::optional<bool> pollTimer;
    std::optional<bool> defaultAllowed;
    std::vector<Family> pagesChosen;
    int identityResets = 0;
    std::vector<Page> pagesShown;

private:
    Panel panels_[2];
};

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const Panel& panel, std::ostream* out)
{
    *out << "{version \"" << panel.version.toStdString() << "\", name \"" << panel.name.toStdString()
         << "\", date \"" << panel.productionDate.toStdString() << "\"}";
}
