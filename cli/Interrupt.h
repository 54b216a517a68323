#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// While it lives, SIGINT, SIGTERM and SIGHUP (on Windows: Ctrl+C, Ctrl+Break and closing the
// console, cli/InterruptWin.cpp) no longer end the program: they are counted and wake the event loop, so that a command can decide how to stop (a batch finishes the servos in hand,
// a firmware update runs to its end). The previous handlers come back when it goes. One at a time.
//
// The signals are kept off the thread that makes the watch, and off the threads it starts while
// the watch lives: an interrupted wait for a reply from the adapter would read as a missing reply
// and break a firmware update. A helper thread of the watch takes them instead.
class InterruptWatch : public QObject {
    Q_OBJECT
public:
    explicit InterruptWatch(QObject* parent = nullptr);
    ~InterruptWatch() override;

    // The signals caught so far; readable while the event loop is blocked.
    int count() const;

signals:
    // From the event loop, once for each wake-up after one or more signals.
    void interrupted();

private:
    struct Catcher;
    std::unique_ptr<Catcher> catcher_;
    QSocketNotifier* notifier_ = nullptr;
};
