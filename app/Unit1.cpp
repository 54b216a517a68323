#include "app/Unit1.h"

#include "app/GuideWindow.h"
#include "app/HistoryWindow.h"
#include "app/WindowPrompts.h"
#include "cipher/XAes.h"
#include "firmware/Unit2.h"
#include "history/HistoryStore.h"
#include "widgets/AccessibleControls.h"
#include "widgets/AfterFirstPaint.h"
#include "widgets/CornerButton.h"
#include "widgets/FileDialog.h"
#include "widgets/Guarded.h"
#include "widgets/Placement.h"
#include "widgets/QueuedInput.h"
#include "widgets/ToolWindows.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

namespace {

// Colours that start-up gives to controls.
const QColor kPanelColour(35, 24, 21);
const QColor kLogColour(42, 42, 42);

QString SourceCaption(const Page& page)
{
    const PageSource& source = page.source;
    switch (source.origin) {
    case PageOrigin::Servo:
        return TForm1::tr("Settings shown: from servo");
    case PageOrigin::File:
        return TForm1::tr("Settings shown: from file %1").arg(source.fileName);
    case PageOrigin::History:
        return TForm1::tr("Settings shown: from history entry %1").arg(source.entryId);
    case PageOrigin::Defaults:
        break;
    }
    return TForm1::tr("Settings shown: defaults");
}

} // namespace

QUrl SupportPage()
{
    return QUrl(QString::fromLatin1(appinfo::kWebAddress));
}

QString VersionLine()
{
    return QStringLiteral("V") + QLatin1String(appinfo::kVersion);
}

TForm1::TForm1(HidDeviceController& jv1, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , jv1_(jv1)
    , session_(jv1)
    , openUrl_(&QDesktopServices::openUrl)
{
    Q_INIT_RESOURCE(artwork);
    ExposeWindowsAndShownChildren();
    buildMainPage();
    buildPages();
    buildCommandColumn();
    buildComponents();
    bindSession();
    bindKeyboard();
    applyStartupState();
}

TForm1::TForm1(HidDeviceController& jv1, HistoryStore& history, QWidget* parent)
    : TForm1(jv1, parent)
{
    history_ = &history;
    session_.recordInto(history, FrontEnd::Window);
    // A notice beside the window, not a line in the status log, and not modal: the log's lines
    // are the servo's, and a recording that failed must not stop the user's work.
    const auto showNotice = [this](const QString& text) {
        auto* notice = new QMessageBox(QMessageBox::Warning, tr("History"), text, QMessageBox::Ok, this);
        notice->setObjectName(QStringLiteral("historyNotice"));
        notice->setWindowModality(Qt::NonModal);
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->show();
    };
    connect(history_, &HistoryStore::troubleFound, this, [showNotice](const Phrase& why) {
        showNotice(tr("This operation was done on the servo, but %1.").arg(why.translated()));
    });
    // A change a killed program left half done is told once, at the next start of any front end:
    // once the window is on the screen, since opening the history (a few milliseconds) is no part
    // of showing it.
    new AfterFirstPaint(*this, [this, showNotice] {
        guarded(this, [this, &showNotice] {
            QStringList interrupted;
            for (const HistoryEntry& e : HistoryConnection(*history_).takeInterrupted())
                interrupted << tr("History entry %1 was %2.").arg(e.id).arg(HistoryWindow::interruptedText(e.command));
            if (!interrupted.isEmpty())
                showNotice(interrupted.join(QLatin1Char('\n')));
        });
    }, this);
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_H), this), &QShortcut::activated, this, &TForm1::showHistory);
}

// The adapter is given back by the session as it is: nothing is sent to it.
TForm1::~TForm1() = default;

void TForm1::showHistory()
{
    guarded(this, [this] {
        if (history_ == nullptr)
            return;
        if (historyWindow_ == nullptr)
            historyWindow_ = std::make_unique<HistoryWindow>(*history_, session_);
        tools_->bringForward(*historyWindow_);
    });
}

void TForm1::showGuide()
{
    guarded(this, [this] {
        if (guideWindow_ == nullptr) {
            const QString folder = QCoreApplication::applicationDirPath();
            guideWindow_ = std::make_unique<GuideWindow>(FindGuide(folder), GuidePlaces(folder));
        }
        tools_->bringForward(*guideWindow_);
    });
}

void TForm1::keepBeside(QWidget& tool)
{
    tools_->show(tool);
}

void TForm1::bindSession()
{
    // The controller's notifications are handled at once: a device object lives only until the
    // handlers of its removal have returned.
    connect(&jv1_, &HidDeviceController::arrival, this, &TForm1::jv1Arrival, Qt::DirectConnection);
    connect(&jv1_, &HidDeviceController::deviceUnplug, this, &TForm1::jv1DeviceUnplug, Qt::DirectConnection);

    connect(&session_, &ServoSession::lineAdded, this, [this](const QString& line) { log_->add(line); });
    connect(&session_, &ServoSession::lastLineReplaced, this, [this](const QString& line) { log_->replaceLast(line); });
    connect(&session_, &ServoSession::logCleared, this, [this] { log_->clear(); });
    connect(&session_, &ServoSession::logRepaintWanted, this, [this] { log_->refresh(); });
    // The transfer keeps the event loop waiting: the bar is painted at once, as the log is.
    connect(&session_, &ServoSession::updateProgressed, this, [this](int percent) {
        updateProgress_->setValue(percent);
        updateProgress_->show();
        updateProgress_->repaint();
    });
    connect(&session_, &ServoSession::linkChanged, this, &TForm1::ShowLinkState);
    connect(&session_, &ServoSession::identityShown, this,
            [this](IdentityPanel panel, const IdentityFields& fields) { pages_->showIdentity(panel, fields); });
    connect(&session_, &ServoSession::identityReset, this, [this] { pages_->resetIdentity(); });
    connect(&session_, &ServoSession::defaultRestoreAllowedChanged, ui_.vgcrnrbtnCornerButton9,
            &QWidget::setEnabled);
    connect(&session_, &ServoSession::pageShown, this, &TForm1::showPage);
}

void TForm1::showPage(const Page& page)
{
    pages_->showPage(page);
    ui_.pageSource->setText(SourceCaption(page));
    // What the controls hold is the page: a value beyond a control's range shows, and stays, at
    // its end.
    pageEdited();
}

void TForm1::pageEdited()
{
    if (session_.page().editable())
        session_.editPage(pages_->values(session_.page().family()));
}

void TForm1::applyStartupState()
{
    ui_.rzpnl1->setAutoFillBackground(true);
    QPalette panel = ui_.rzpnl1->palette();
    panel.setColor(QPalette::Window, kPanelColour);
    ui_.rzpnl1->setPalette(panel);
    QPalette logPalette = ui_.cxm1->palette();
    logPalette.setColor(QPalette::Base, kLogColour);
    ui_.cxm1->setPalette(logPalette);

    rztrPPMChange();
    rztrAngleChange();
    rztrPWMChange();
    rztrDampingChange();
    rztrSensiChange();
    rztrNeutralChange();
    rztr2Change();
    rztr3Change();

    pages_->applyStartupLook();

    // Where the window always started, unless that would leave part of it off the screen.
    fitOnScreen(QPoint(200, 200));
    ShowLinkState(false);
    log_->clear();

    pages_->resetIdentity();
    // The page at start holds the controls' own values.
    ui_.pageSource->setText(SourceCaption(session_.page()));
    pageEdited();

    log_->add(VersionLine());
}

void TForm1::imgReadClick()
{
    guarded(this, [this] { session_.read(); });
}

void TForm1::img5Click()
{
    guarded(this, [this] {
        session_.writePage();
    });
}

void TForm1::vgcrnrbtnCornerButton9Click()
{
    guarded(this, [this] { session_.restoreDefaults(); });
}

void TForm1::imgOpenClick()
{
    guarded(this, [this] {
        // The update selects the package filter; OPEN always offers configuration files first.
        ui_.dlgOpen1->selectNameFilter(ui_.dlgOpen1->nameFilters().constFirst());
        const QString path = ChooseFile(*ui_.dlgOpen1);
        if (path.isEmpty())
            return;
        const CommandResult opened = session_.openConfig(path, [this](const settings::OtherModelFile& other) {
            const QString question = tr("%1 was saved from an %2; the servo attached is an %3: show it anyway?")
                                         .arg(other.fileName, other.saved, other.attached);
            QMessageBox box(QMessageBox::Question, QStringLiteral("OPEN"), question, QMessageBox::Yes | QMessageBox::No,
                            this);
            box.setDefaultButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes;
        });
        if (!opened.reason.isEmpty())
            showException(this, opened.reason.translated());
    });
}

void TForm1::imgSaveClick()
{
    guarded(this, [this] {
        const QString path = ChooseFile(*ui_.dlgSave1);
        if (path.isEmpty())
            return;
        const CommandResult saved = session_.saveConfig(path);
        if (!saved.reason.isEmpty())
            showException(this, saved.reason.translated());
    });
}

void TForm1::imgUPFClick()
{
    guarded(this, [this] {
        WindowPrompts prompts(*this, *ui_.dlgOpen1, *form2_);
        updateProgress_->hide();
        const CommandResult result = session_.updateFirmware(*xs1, prompts);
        if (result.ok())
            updateProgress_->setValue(updateProgress_->maximum());
        // A package that cannot be used ends in a message box instead, whose modality drops them.
        if (!result.reason.isEmpty())
            showException(this, result.reason.translated());
        else
            DiscardQueuedInput();
    });
}

void TForm1::imgExitClick()
{
    guarded(this, [this] { close(); });
}

void TForm1::tmr1Timer()
{
    guarded(this, [this] { session_.poll(); });
}

void TForm1::jv1Arrival(HidDevice* device)
{
    guarded(this, [this, device] { session_.deviceArrived(device); });
}

void TForm1::jv1DeviceUnplug(HidDevice* device)
{
    guarded(this, [this, device] { session_.deviceRemoved(device); });
}

void TForm1::rztrPPMChange()
{
    guarded(this, [this] { pages_->editor().ppmRangeMoved(); });
}

void TForm1::rztrAngleChange()
{
    guarded(this, [this] { pages_->editor().travelMoved(); });
}

void TForm1::rztrNeutralChange()
{
    guarded(this, [this] { pages_->editor().neutralMoved(); });
}

void TForm1::rztrPWMChange()
{
    guarded(this, [this] { pages_->editor().pwmPowerMoved(); });
}

void TForm1::rztrDampingChange()
{
    guarded(this, [this] { pages_->editor().dampingMoved(); });
}

void TForm1::rztrSensiChange()
{
    guarded(this, [this] { pages_->editor().sensitivityMoved(); });
}

void TForm1::rztr2Change()
{
    guarded(this, [this] { pages_->editor().protectionTimeMoved(); });
}

void TForm1::rztr3Change()
{
    guarded(this, [this] { pages_->editor().compactPwmPowerMoved(); });
}

void TForm1::ckNBClick()
{
    guarded(this, [this] { pages_->editor().narrowBandClicked(); });
}

void TForm1::ckSSRClick()
{
    guarded(this, [this] { pages_->editor().ssrClicked(); });
}

void TForm1::ckOLproClick()
{
    guarded(this, [this] { pages_->editor().overloadClicked(); });
}

void TForm1::img8Click()
{
    guarded(this, [this] {
        const QUrl page = SupportPage();
        if (page.isEmpty()) {
            showGuide();
            return;
        }
        if (openUrl_(page))
            return;
        QMessageBox box(QMessageBox::Information, tr("Support"),
                        tr("The web page could not be opened here. Open it by hand in a browser:\n%1")
                            .arg(page.toString()),
                        QMessageBox::Ok, this);
        // The path or address can be copied from the message.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.exec();
    });
}

void TForm1::btn1Click()
{
    guarded(this, [this] { log_->add(QStringLiteral("Test")); });
}

void TForm1::btn2Click()
{
    guarded(this, [this] { form2_->show(); });
}
