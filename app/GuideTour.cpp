#include "app/GuideTour.h"

#include "app/HistoryWindow.h"
#include "app/Unit1.h"
#include "sim/SimController.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <cstdio>

namespace {

// How long the steps wait: for an adapter's arrival and the polls that find its servo, for a dialog
// to list its folder, for a window to be painted.
constexpr int kArrivalMs = 2500;
constexpr int kDialogMs = 1500;
constexpr int kPaintMs = 700;
// A firmware update of the simulated servo, with the READ that ends it, takes a few seconds.
constexpr int kUpdateMs = 10000;

} // namespace

GuideTour::GuideTour(TForm1& window, SimController& sim, const QString& package, const QDir& folder,
                     const QDir& files)
    : window_(window)
    , sim_(sim)
    , package_(package)
    , folder_(folder)
    , files_(files)
{
    // Types a name into the open file dialog, as the user would.
    const auto typeName = [](const QString& name) {
        if (QWidget* open = dialog())
            if (auto* field = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                field->setText(name);
    };
    const auto accept = [] {
        if (auto* open = qobject_cast<QDialog*>(dialog()))
            open->accept();
    };
    steps_ = {
        // Connecting the adapter, and READ.
        {kPaintMs, [this] {
             adapter_ = sim_.plugAdapter();
             adapter_->servo = SimServo::family850();
         }},
        {kArrivalMs, [this] { window_.imgReadClick(); }},
        {kPaintMs, [this] { picture(QStringLiteral("read.png"), {&window_}); }},
        // Settings edited on the parameter page, and WRITE.
        {kPaintMs, [this] {
             const TForm1::Controls& c = window_.controls();
             c.rztrAngle->setValue(150);
             c.rztrDamping->setValue(300);
             c.rztrPWM->setValue(200);
             c.rztrSensi->setValue(2);
             c.ckInv->setChecked(true);
             window_.img5Click();
         }},
        {kPaintMs, [this] { picture(QStringLiteral("parameter-page.png"), {&window_}); }},
        // SAVE: the step waits in the dialog until a later step accepts it.
        {kPaintMs, [this] {
             window_.controls().dlgSave1->setDirectory(files_.path());
             window_.imgSaveClick();
         }},
        {kDialogMs, [typeName] { typeName(QStringLiteral("my-servo.svo")); }},
        {kPaintMs, [this] { picture(QStringLiteral("save-dialog.png"), {&window_, dialog()}); }},
        {kPaintMs, accept},
        // The History window (Alt+H).
        {kPaintMs, [this] { window_.showHistory(); }},
        {kDialogMs, [this] {
             picture(QStringLiteral("history.png"), {&window_, window_.historyWindow()});
             if (window_.historyWindow() != nullptr)
                 window_.historyWindow()->close();
         }},
        // UPF: the package chooser, then the log once the update has ended.
        {kPaintMs, [this] {
             QFile::copy(package_, files_.filePath(QFileInfo(package_).fileName()));
             window_.controls().dlgOpen1->setDirectory(files_.path());
             window_.imgUPFClick();
         }},
        {kDialogMs, [this, typeName] { typeName(QFileInfo(package_).fileName()); }},
        {kPaintMs, [this] { picture(QStringLiteral("firmware-package.png"), {&window_, dialog()}); }},
        {kPaintMs, accept},
        {kUpdateMs, [this] { picture(QStringLiteral("firmware-done.png"), {&window_}); }},
        // Another model: the servo taken out and a family-855 servo plugged in, then READ.
        {kPaintMs, [this] { adapter_->setServo(std::nullopt); }},
        {kArrivalMs, [this] { adapter_->setServo(SimServo::family855()); }},
        {kArrivalMs, [this] { window_.imgReadClick(); }},
        {kPaintMs, [this] { picture(QStringLiteral("compact-page.png"), {&window_}); }},
        {0, [] { QApplication::quit(); }},
    };
}

void GuideTour::start()
{
    if (!QFileInfo(package_).isFile()) {
        std::fprintf(stderr, "servoprog: no firmware package at %s to show the update with\n", qPrintable(package_));
        status_ = 1;
        QTimer::singleShot(0, [] { QApplication::quit(); });
        return;
    }
    runNext();
}

void GuideTour::runNext()
{
    if (next_ >= steps_.size())
        return;
    const Step step = steps_[next_++];
    // The next step is due before this one runs: a step that opens a dialog waits in it until a
    // later step closes it.
    QTimer::singleShot(step.delayMs, this, [this, action = step.action] {
        runNext();
        action();
    });
}

QWidget* GuideTour::dialog()
{
    return QApplication::activeModalWidget();
}

void GuideTour::picture(const QString& name, const QList<const QWidget*>& shown)
{
    // The pictures show the windows, not where the keyboard happens to be.
    if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && focus->window() == &window_)
        focus->clearFocus();
    window_.repaint();
    QRect area;
    for (const QWidget* w : shown) {
        if (w == nullptr) {
            std::fprintf(stderr, "servoprog: %s: a window it shows is not open\n", qPrintable(name));
            status_ = 1;
            return;
        }
        area |= w->frameGeometry();
    }
    const QPixmap picture = window_.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString file = folder_.filePath(name);
    if (!picture.save(file, "PNG")) {
        std::fprintf(stderr, "servoprog: cannot write %s\n", qPrintable(file));
        status_ = 1;
    }
}
