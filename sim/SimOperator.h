#pragma once

#include "sim/SimController.h"

#include <QObject>

// The person at a batch of simulated adapters: once a servo is done, takes it out of its adapter
// a little later and plugs a fresh one in a little after that, as someone working through a box of
// servos would. Works on the adapters while their reports are exchanged on other threads.
class SimOperator : public QObject {
    Q_OBJECT
public:
    // The servo stays out for more than two poll periods, so that its removal is seen.
    static constexpr int kRemoveAfterMs = 200;
    static constexpr int kPlugAfterMs = 700;

    explicit SimOperator(SimController& controller, QObject* parent = nullptr);

    // The servo on the adapter at this path is done with.
    void servoDone(const QString& adapterPath);

private:
    SimAdapter* adapterAt(const QString& path) const;

    SimController& controller_;
};
