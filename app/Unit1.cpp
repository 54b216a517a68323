#include "app/Unit1.h"

#include "app/Accessibility.h"
#include "app/GuideWindow.h"
#include "app/HistoryWindow.h"
#include "app/WindowPrompts.h"
#include "cipher/XAes.h"
#include "firmware/Unit2.h"
#include "history/HistoryStore.h"
#include "session/PollTimer.h"
#include "widgets/CornerButton.h"
#include "widgets/FileDialog.h"
#include "widgets/FocusMarker.h"
#include "widgets/Guarded.h"
#include "widgets/Picture.h"
#include "widgets/Placement.h"
#include "widgets/QueuedInput.h"
#include "widgets/Theme.h"
#include "widgets/ToolWindows.h"
#include "widgets/WindowMover.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

#include <tuple>

using namespace theme;

namespace {

// Colours that start-up gives to controls.
const QColor kPanelColour(35, 24, 21);
const QColor kLogColour(42, 42, 42);

// Everything the window shows, which it shows whole wherever the screen has room for it.
constexpr QSize kContentSize(748, 638);

QString SourceCaption(const Page& page)
{
    return QStringLiteral("Settings shown: ") + page.source.text();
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
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setFixedSize(kContentSize);
    // The window-frame colour behind everything.
    QPalette frame = palette();
    frame.setColor(QPalette::Window, Qt::black);
    setPalette(frame);
    setAutoFillBackground(true);
    QFont base(QStringLiteral("Arial"));
    base.setPixelSize(12);
    setFont(base);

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
        auto* notice = new QMessageBox(QMessageBox::Warning, QStringLiteral("History"), text, QMessageBox::Ok, this);
        notice->setObjectName(QStringLiteral("historyNotice"));
        notice->setWindowModality(Qt::NonModal);
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->show();
    };
    connect(history_, &HistoryStore::troubleReported, this, [showNotice](const QString& line) {
        showNotice(QStringLiteral("This operation was done on the servo, but ") + line + QLatin1Char('.'));
    });
    // A change a killed program left half done is told once, at the next start of any front end.
    QStringList interrupted;
    for (const HistoryEntry& e : HistoryConnection(history).takeInterrupted()) {
        const QString notice = InterruptedNotice(e);
        interrupted << notice.left(1).toUpper() + notice.mid(1) + QLatin1Char('.');
    }
    if (!interrupted.isEmpty())
        showNotice(interrupted.join(QLatin1Char('\n')));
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

void TForm1::buildMainPage()
{
    // The content lies in a scroll area, which scrolls only on a screen too small for the window.
    contentView_ = place(new QScrollArea(this), "contentView", rect());
    styleContentView(contentView_);
    auto* content = new QWidget;
    content->setFixedSize(kContentSize);
    contentView_->setWidget(content);
    // Scrolled to the end whenever its reach changes: the commands and the footer stay in view,
    // the header's picture is what a short screen cuts.
    for (QScrollBar* bar : {contentView_->verticalScrollBar(), contentView_->horizontalScrollBar()})
        connect(bar, &QScrollBar::rangeChanged, bar, [bar](int, int maximum) { bar->setValue(maximum); });

    ui_.cxpgcntrl2 = place(new QStackedWidget(content), "cxpgcntrl2", QRect(-8, 0, 760, 637));
    ui_.cxpgcntrl2->setPalette(pagePalette());
    QWidget* page = ui_.cxtbsht5 = makePage(ui_.cxpgcntrl2, "cxtbsht5");

    // Pictures first: they lie under every control of the page.
    ui_.img1 = place(new Picture({QStringLiteral(":/artwork/header.svg")}, Picture::Fit::Natural, page), "img1",
                     QRect(8, 0, 760, 251));
    ui_.img2 = place(new Picture({QStringLiteral(":/artwork/footer.svg")}, Picture::Fit::Natural, page), "img2",
                     QRect(0, 637 - 36, 760, 36));
    ui_.img7 = place(new ClickArea(page), "img7", QRect(616, 592, 145, 49));

    ui_.btn2 = place(new QPushButton(QStringLiteral("exit"), page), "btn2", QRect(206, 24, 75, 25));
    ui_.btn2->hide();

    ui_.rzpnl1 = place(new QWidget(page), "rzpnl1", QRect(8, 249, 753, 352));

    ui_.pageSource = makeLabel(page, "pageSource", QRect(24, 92, 697, 18), QString());
    setTextColour(ui_.pageSource, Qt::white);
    ui_.pageSource->setAccessibleName(QStringLiteral("Settings shown"));

    ui_.cxm1 = place(new QPlainTextEdit(page), "cxm1", QRect(24, 112, 697, 129));
    styleLog(ui_.cxm1);
    ui_.cxm1->setAccessibleName(QStringLiteral("Status log"));
    ui_.cxm1->setAccessibleDescription(QStringLiteral("What the adapter and the servo report, one line each"));
    ui_.cxm1->setPlainText(QStringLiteral("cxm1"));
    log_.emplace(*ui_.cxm1);

    // In the gap between the log and the panel, shown once a transfer begins.
    updateProgress_ = place(new QProgressBar(page), "updateProgress", QRect(24, 243, 697, 5));
    updateProgress_->setTextVisible(false);
    updateProgress_->setAccessibleName(QStringLiteral("Firmware update progress"));
    updateProgress_->hide();

    ui_.imgNoConn = place(new Picture({QStringLiteral(":/artwork/link-off.svg")}, Picture::Fit::Stretch, page),
                          "imgNoConn", QRect(40, 607, 25, 25));
    ui_.imgNoConn->setEnabled(false);
    ui_.imgConn = place(new Picture({QStringLiteral(":/artwork/link-on.svg")}, Picture::Fit::Stretch, page),
                        "imgConn", QRect(16, 607, 25, 25));
    ui_.imgConn->setEnabled(false);
    // A newcomer learns here what the tool waits for; the status log keeps its own words.
    for (auto [picture, name, state] : {std::tuple{ui_.imgNoConn, "No adapter", "Plug in the USB programming adapter."},
                                        std::tuple{ui_.imgConn, "Adapter connected", "The USB programming adapter is connected; plug a servo into it."}}) {
        picture->setAccessibleName(QLatin1String(name));
        picture->setAccessibleDescription(QLatin1String(state));
        picture->setToolTip(QLatin1String(state));
    }

    mover_ = new WindowMover(*this);
    mover_->addHandle(ui_.img1);
    mover_->addHandle(ui_.img2);

    ui_.btn1 = place(new QPushButton(QStringLiteral("btn1"), ui_.rzpnl1), "btn1", QRect(536, 288, 75, 25));
    ui_.btn1->hide();
    connect(ui_.btn1, &QAbstractButton::clicked, this, &TForm1::btn1Click);
    connect(ui_.btn2, &QAbstractButton::clicked, this, &TForm1::btn2Click);

    ui_.cxpgcntrl1 = place(new QStackedWidget(ui_.rzpnl1), "cxpgcntrl1", QRect(-8, 0, 761, 353));
    // The panel's own colour is set at start-up; the pages keep the dark page colours.
    ui_.cxpgcntrl1->setPalette(pagePalette());
}

void TForm1::buildPages()
{
    pages_ = std::make_unique<ParamPages>(
        *ui_.cxpgcntrl1, [this](const std::function<void()>& handler) { guarded(this, handler); },
        [this] { pageEdited(); });
    static_cast<ParamPageControls&>(ui_) = pages_->controls();
    ui_.img8->setAccessibleName(QStringLiteral("Support page"));
    ui_.img8->setAccessibleDescription(SupportPage().isEmpty() ? QStringLiteral("Opens the servoprog user guide (F1)")
                                                               : QStringLiteral("Opens the servoprog web page in the browser"));
    ui_.img8->setToolTip(ui_.img8->accessibleDescription());
    connect(ui_.img8, &ClickArea::clicked, this, &TForm1::img8Click);
    ExposeToScreenReaders(pages_->controls(), *new SliderRuler(this));
}

void TForm1::buildCommandColumn()
{
    ui_.vgscn1 = place(new QWidget(ui_.rzpnl1), "vgscn1", QRect(620, 24, 105, 313));
    struct Command {
        CornerButton*& button;
        const char* name;
        const char* text;
        int top;
        Qt::Key key; // with Alt; the captions stay as they are
        void (TForm1::*handler)();
        const char* description;
    };
    const Command commands[] = {
        {ui_.vgcrnrbtnCornerButton1, "vgcrnrbtnCornerButton1", "READ", 10, Qt::Key_R, &TForm1::imgReadClick,
         "Reads the servo's settings (Alt+R)"},
        {ui_.vgcrnrbtnCornerButton2, "vgcrnrbtnCornerButton2", "WRITE", 55, Qt::Key_W, &TForm1::img5Click,
         "Writes the settings into the servo (Alt+W)"},
        {ui_.vgcrnrbtnCornerButton3, "vgcrnrbtnCornerButton3", "OPEN", 102, Qt::Key_O, &TForm1::imgOpenClick,
         "Opens a configuration file (Alt+O)"},
        {ui_.vgcrnrbtnCornerButton4, "vgcrnrbtnCornerButton4", "SAVE", 147, Qt::Key_S, &TForm1::imgSaveClick,
         "Saves the settings to a configuration file (Alt+S)"},
        {ui_.vgcrnrbtnCornerButton5, "vgcrnrbtnCornerButton5", "UPF", 190, Qt::Key_U, &TForm1::imgUPFClick,
         "Updates the servo's firmware from a package (Alt+U)"},
        {ui_.vgcrnrbtnCornerButton9, "vgcrnrbtnCornerButton9", "DEFAULT", 234, Qt::Key_D,
         &TForm1::vgcrnrbtnCornerButton9Click, "Restores the servo's factory settings (Alt+D)"},
        {ui_.vgcrnrbtnCornerButton6, "vgcrnrbtnCornerButton6", "EXIT", 280, Qt::Key_X, &TForm1::imgExitClick,
         "Closes the program (Alt+X)"},
    };
    for (const Command& c : commands) {
        c.button = place(new CornerButton(ui_.vgscn1), c.name, QRect(3, c.top, 89, 28));
        c.button->setText(QLatin1String(c.text));
        c.button->setFont(arialBold(c.button == ui_.vgcrnrbtnCornerButton9 ? 15 : 19));
        c.button->setAccessibleDescription(QLatin1String(c.description));
        c.button->setToolTip(QLatin1String(c.description));
        connect(c.button, &QAbstractButton::clicked, this, c.handler);
        // A disabled button ignores its shortcut as it ignores clicks.
        connect(new QShortcut(QKeySequence(Qt::ALT | c.key), this), &QShortcut::activated, c.button,
                &QAbstractButton::click);
    }
}

void TForm1::bindKeyboard()
{
    // Reading order: the log, the page, the command column from top to bottom.
    QList<QWidget*> chain{ui_.cxm1};
    chain << pages_->focusOrder();
    for (CornerButton* button : ui_.vgscn1->findChildren<CornerButton*>(Qt::FindDirectChildrenOnly))
        chain << button;
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain[i], chain[i + 1]);
    new FocusMarker(*this);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &TForm1::showGuide);
}

void TForm1::buildComponents()
{
    ui_.tmr1 = new QTimer(this);
    ui_.tmr1->setObjectName(QStringLiteral("tmr1"));
    connect(ui_.tmr1, &QTimer::timeout, this, &TForm1::tmr1Timer);
    BindPollTimer(*ui_.tmr1, session_);

    // Qt's own dialogs behave the same on every platform and can be driven by tests. Neither has
    // a default suffix, so a typed name is used exactly as typed.
    ui_.dlgOpen1 = new QFileDialog(this);
    ui_.dlgOpen1->setObjectName(QStringLiteral("dlgOpen1"));
    ui_.dlgOpen1->setOption(QFileDialog::DontUseNativeDialog);
    ui_.dlgOpen1->setAcceptMode(QFileDialog::AcceptOpen);
    ui_.dlgOpen1->setNameFilters(
        {QStringLiteral("Servo config file(*.svo)"), QStringLiteral("Servo firewire file(*.sfw)")});
    ui_.dlgSave1 = new QFileDialog(this);
    ui_.dlgSave1->setObjectName(QStringLiteral("dlgSave1"));
    ui_.dlgSave1->setOption(QFileDialog::DontUseNativeDialog);
    ui_.dlgSave1->setAcceptMode(QFileDialog::AcceptSave);
    ui_.dlgSave1->setNameFilters({QStringLiteral("Servo config file(*.svo)")});

    form2_ = new TForm2(this);
    tools_ = new ToolWindows(*this, *ui_.vgscn1, room_);

    xs1 = new TXAes(this);
    xs1->setObjectName(QStringLiteral("xs1"));
    connect(xs1, &TXAes::keyLenRejected, this, [this](const QString& caption, const QString& text) {
        guarded(this, [&] {
            QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
            box.exec();
        });
    });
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

void TForm1::setAvailableGeometry(AvailableGeometry room)
{
    room_ = std::move(room);
    tools_->setAvailableGeometry(room_);
    fitOnScreen(pos());
}

void TForm1::fitOnScreen(QPoint wanted)
{
    const QSize bars(contentView_->verticalScrollBar()->sizeHint().width(),
                     contentView_->horizontalScrollBar()->sizeHint().height());
    setFixedSize(ScrolledWindowSize(kContentSize, bars, room_(wanted).size()));
    contentView_->setGeometry(rect());
    MoveOnScreen(*this, wanted, room_);
}

void TForm1::ShowLinkState(bool connected)
{
    Picture* shown = connected ? ui_.imgConn : ui_.imgNoConn;
    Picture* hidden = connected ? ui_.imgNoConn : ui_.imgConn;
    hidden->hide();
    shown->show();
    shown->move(16, shown->y());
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
        const CommandResult opened = session_.openConfig(path, [this](const QString& question) {
            QMessageBox box(QMessageBox::Question, QStringLiteral("OPEN"), question, QMessageBox::Yes | QMessageBox::No,
                            this);
            box.setDefaultButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes;
        });
        if (!opened.reason.isEmpty())
            showException(this, opened.reason);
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
            showException(this, saved.reason);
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
            showException(this, result.reason);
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
        QMessageBox box(QMessageBox::Information, QStringLiteral("Support"),
                        QStringLiteral("The web page could not be opened here. Open it by hand in a browser:\n")
                            + page.toString(),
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
