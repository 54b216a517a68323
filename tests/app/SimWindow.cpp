#include "tests/app/SimWindow.h"

#include "app/StatusLog.h"
#include "history/HistoryStore.h"

#include <QApplication>
#include <QTimer>

TForm1& SimWindow::start()
{
    form_ = history != nullptr ? std::make_unique<TForm1>(jv1, *history) : std::make_unique<TForm1>(jv1);
    // The simulator needs no pacing: the protocol's pauses would only add to the run.
    form_->session().setSleep([](int) {});
    settle();
    return *form_;
}

void SimWindow::settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QStringList SimWindow::log() const
{
    return form_->statusLog().lines();
}

void SimWindow::holdPoll()
{
    form_->controls().tmr1->stop();
}
