#pragma once

#include <QDir>
#include <QList>
#include <QObject>

#include <functional>

class SimAdapter;
class SimController;
class TForm1;
class QWidget;

// The pictures of the user guide (docs/guide), made by playing what the guide describes on the
// simulator: the adapter and a servo plugged in and READ, settings edited and written, the save
// dialog, the History window, a firmware update from the package chooser to its last line, and
// the compact page of another model. Each picture is read back from the screen around the windows
// it shows, so it needs a display that can be read back, such as Xvfb. Quits the application when
// done; status() then says whether every picture was written.
class GuideTour : public QObject {
    Q_OBJECT
public:
    // `window` runs on `sim` with no adapter plugged in yet; `package` is the firmware package the
    // update is shown with; the pictures go into `folder`; `files` is an empty folder that the
    // dialogs show.
    GuideTour(TForm1& window, SimController& sim, const QString& package, const QDir& folder, const QDir& files);

    void start();
    int status() const { return status_; }

private:
    struct Step {
        int delayMs;
        std::function<void()> action;
    };

    void runNext();
    // A picture of the screen around `shown` (the main window and whatever is open beside it).
    void picture(const QString& name, const QList<const QWidget*>& shown);
    // The modal dialog now open, where a step of its own answers it.
    static QWidget* dialog();

    TForm1& window_;
    SimController& sim_;
    SimAdapter* adapter_ = nullptr;
    QString package_;
    QDir folder_;
    QDir files_;
    QList<Step> steps_;
    int next_ = 0;
    int status_ = 0;
};
