/*
 * A standalone test that builds its own QCoreApplication, controller and session, with no fixture
 * and no widget. The adapter is plugged in before the session exists. Its queued arrival is
 * delivered by processEvents, after which one poll finds the servo.
 */
#include "session/ServoSession.h"
#include "sim/SimController.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(Session, ConnectsAnAdapterAndFindsItsServoWithoutAnyWidget)
{
    int argc = 1;
    char name[] = "session_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SimController jv1;
    SimAdapter* sim = jv1.plugAdapter();
    sim->mode = 14;
    sim->servo = SimServo::family850();
    ServoSession session(jv1);
    QStringList log;
    QObject::connect(&session, &ServoSession::lineAdded, [&log](const QString& line) { log << line; });
    // DirectConnection makes the session handle the arrival within the processEvents call below.
    QObject::connect(&jv1, &HidDeviceController::arrival, &session, &ServoSession::deviceArrived,
                     Qt::DirectConnection);
    QCoreApplication::processEvents();
    session.poll();
    EXPECT_TRUE(session.adapterReady());
    EXPECT_EQ(session.family(), Family::Full850);
    EXPECT_EQ(log, (QStringList{QStringLiteral("Info:USB Servo Programmer 1.2"), QStringLiteral("Adapter plug-in!"),
                                QStringLiteral("Servo plug-in!")}));
}

} // namespace
