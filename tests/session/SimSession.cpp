/*
 * Implements the shared fixture. It wires every ServoSession signal into plain members a test can
 * compare, and adds helpers that run queued controller notifications, connect a servo and unplug a
 * device. A global gtest environment owns the single QCoreApplication for the whole run.
 * FakePrompts answers update questions from its preset fields.
 */
#include "tests/session/SimSession.h"

#include "link/Protocol.h"

#include <QCoreApplication>

#include <memory>

namespace {

// One application object for the run: the session needs Qt's event loop, never a display.
class CoreEnvironment : public ::testing::Environment {
public:
    // argc_ and argv_ are members so they outlive the application, which keeps referring to them.
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    // 14 bytes hold the 13 letters of the name plus its terminator.
    char name_[14] = "session_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

// Registered during static initialization; gtest takes ownership of the environment and deletes
// it.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new CoreEnvironment);

} // namespace

QString FakePrompts::choosePackage()
{
    ++packageQuestions;
    // std::exchange empties whileChoosing before calling it, so it runs at most once even if
    // choosePackage is re-entered.
    if (whileChoosing)
        std::exchange(whileChoosing, {})();
    return package;
}

bool FakePrompts::confirm(const QString& question)
{
    questions << question;
    return yes;
}

SimSession::SimSession()
{
    // The simulator answers at once: the protocol's pauses would only slow the tests down.
    session.setSleep([](int) {});
    // As the window does: a device object lives only until the handlers of its removal returned.
    QObject::connect(&jv1, &HidDeviceController::arrival, &session, &ServoSession::deviceArrived,
                     Qt::DirectConnection);
    // DirectConnection runs the removal handler while the device object still exists.
    QObject::connect(&jv1, &HidDeviceController::deviceUnplug, &session, &ServoSession::deviceRemoved,
                     Qt::DirectConnection);

    QObject::connect(&session, &ServoSession::lineAdded, [this](const QString& line) {
        log << line;
        said << line;
    });
    QObject::connect(&session, &ServoSession::lastLineReplaced, [this](const QString& line) {
        // A replacement arriving when the log is empty is appended instead, so the line is not
        // lost.
        if (log.isEmpty())
            log << line;
        else
            log.last() = line;
    });
    QObject::connect(&session, &ServoSession::logCleared, [this] {
        log.clear();
        ++logClears;
    });
    QObject::connect(&session, &ServoSession::logRepaintWanted, [this] { ++logRepaints; });
    QObject::connect(&session, &ServoSession::linkChanged, [this](bool on) { linked = on; });
    QObject::connect(&session, &ServoSession::pollTimerWanted, [this](bool on) { pollTimer = on; });
    QObject::connect(&session, &ServoSession::pageChosen, [this](Family family) { pagesChosen.push_back(family); });
    // Index 0 is the full panel and index 1 the compact one. A field missing from IdentityFields
    // keeps its earlier value, so a version-only update leaves name and date as they were.
    QObject::connect(&session, &ServoSession::identityShown, [this](IdentityPanel which, const IdentityFields& f) {
        Panel& p = panels_[which == IdentityPanel::Full ? 0 : 1];
        p.version = f.version.value_or(p.version);
        p.name = f.name.value_or(p.name);
        p.productionDate = f.productionDate.value_or(p.productionDate);
    });
    QObject::connect(&session, &ServoSession::identityReset, [this] {
        panels_[0] = panels_[1] = {};
        ++identityResets;
    });
    QObject::connect(&session, &ServoSession::defaultRestoreAllowedChanged,
                     [this](bool allowed) { defaultAllowed = allowed; });
    QObject::connect(&session, &ServoSession::pageShown, [this](const Page& page) { pagesShown.push_back(page); });
}

// A second pass also handles events posted while the first one ran.
void SimSession::settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The log is cleared after connecting so a test sees only its own lines. The readiness check is
// non-fatal, so a failed connection still returns the adapter.
SimAdapter* SimSession::connectServo(std::optional<SimServo> servo, const QString& product)
{
    SimAdapter* adapter = jv1.plugAdapter(product);
    adapter->mode = proto::kModeServo;
    adapter->servo = std::move(servo);
    settle();
    EXPECT_TRUE(session.adapterReady());
    log.clear();
    return adapter;
}

void SimSession::unplug(SimAdapter* device)
{
    jv1.unplug(device);
    settle();
}
