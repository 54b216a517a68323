/*
 * Acts as the operator of a station: once a servo is done, it takes the servo off the adapter at
 * the given path and later plugs in a new 850-family servo, each step on a timer.
 */
#include "sim/SimOperator.h"

#include <QTimer>

SimOperator::SimOperator(SimController& controller, QObject* parent)
    : QObject(parent)
    , controller_(controller)
{
}

SimAdapter* SimOperator::adapterAt(const QString& path) const
{
    // Only a device still plugged in at that path counts, so a step for an unplugged adapter does
    // nothing.
    for (const auto& d : controller_.devices()) {
        if (d->devicePath() == path && !d->unplugged())
            return d.get();
    }
    return nullptr;
}

void SimOperator::servoDone(const QString& adapterPath)
{
    // The adapter is looked up again at each step: it may have been unplugged meanwhile.
    QTimer::singleShot(kRemoveAfterMs, this, [this, adapterPath] {
        if (SimAdapter* adapter = adapterAt(adapterPath))
            adapter->setServo(std::nullopt);
        QTimer::singleShot(kPlugAfterMs, this, [this, adapterPath] {
            if (SimAdapter* adapter = adapterAt(adapterPath))
                adapter->setServo(SimServo::family850());
        });
    });
}
