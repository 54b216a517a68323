// The main window's fixed look: where each control stands, what it says, its fonts and colours,
// and the window's size on the screen. The handlers live in Unit1.cpp.
#include "app/Unit1.h"

#include "app/Accessibility.h"
#include "cipher/XAes.h"
#include "firmware/Unit2.h"
#include "session/PollTimer.h"
#include "widgets/CornerButton.h"
#include "widgets/FocusMarker.h"
#include "widgets/Guarded.h"
#include "widgets/Picture.h"
#include "widgets/Placement.h"
#include "widgets/Theme.h"
#include "widgets/ToolWindows.h"
#include "widgets/WindowMover.h"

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

#include <tuple>

using namespace theme;

namespace {

// Everything the window shows, which it shows whole wherever the screen has room for it.
constexpr QSize kContentSize(748, 638);

} // namespace

void TForm1::buildMainPage()
{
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

    // On the line of the header's STATUS caption, after it and on its baseline, clear of the wires.
    ui_.pageSource = makeLabel(page, "pageSource", QRect(80, 88, 600, 18), QString());
    setTextColour(ui_.pageSource, Qt::white);
    ui_.pageSource->setAccessibleName(tr("Settings shown"));

    ui_.cxm1 = place(new QPlainTextEdit(page), "cxm1", QRect(24, 112, 697, 129));
    styleLog(ui_.cxm1);
    ui_.cxm1->setAccessibleName(tr("Status log"));
    ui_.cxm1->setAccessibleDescription(tr("What the adapter and the servo report, one line each"));
    ui_.cxm1->setPlainText(QStringLiteral("cxm1"));
    log_.emplace(*ui_.cxm1);

    // In the gap between the log and the panel, shown once a transfer begins.
    updateProgress_ = place(new QProgressBar(page), "updateProgress", QRect(24, 243, 697, 5));
    updateProgress_->setTextVisible(false);
    updateProgress_->setAccessibleName(tr("Firmware update progress"));
    updateProgress_->hide();

    ui_.imgNoConn = place(new Picture({QStringLiteral(":/artwork/link-off.svg")}, Picture::Fit::Stretch, page),
                          "imgNoConn", QRect(40, 607, 25, 25));
    ui_.imgNoConn->setEnabled(false);
    ui_.imgConn = place(new Picture({QStringLiteral(":/artwork/link-on.svg")}, Picture::Fit::Stretch, page),
                        "imgConn", QRect(16, 607, 25, 25));
    ui_.imgConn->setEnabled(false);
    // A newcomer learns here what the tool waits for; the status log keeps its own words.
    for (auto [picture, name, state] :
         {std::tuple{ui_.imgNoConn, tr("No adapter"), tr("Plug in the USB programming adapter.")},
          std::tuple{ui_.imgConn, tr("Adapter connected"),
                     tr("The USB programming adapter is connected; plug a servo into it.")}}) {
        picture->setAccessibleName(name);
        picture->setAccessibleDescription(state);
        picture->setToolTip(state);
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
    ui_.img8->setAccessibleName(tr("Support page"));
    ui_.img8->setAccessibleDescription(SupportPage().isEmpty() ? tr("Opens the servoprog user guide (F1)")
                                                               : tr("Opens the servoprog web page in the browser"));
    ui_.img8->setToolTip(ui_.img8->accessibleDescription());
    connect(ui_.img8, &ClickArea::clicked, this, &TForm1::img8Click);
    ExposeToScreenReaders(pages_->controls());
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
         QT_TR_NOOP("Reads the servo's settings (Alt+R)")},
        {ui_.vgcrnrbtnCornerButton2, "vgcrnrbtnCornerButton2", "WRITE", 55, Qt::Key_W, &TForm1::img5Click,
         QT_TR_NOOP("Writes the settings into the servo (Alt+W)")},
        {ui_.vgcrnrbtnCornerButton3, "vgcrnrbtnCornerButton3", "OPEN", 102, Qt::Key_O, &TForm1::imgOpenClick,
         QT_TR_NOOP("Opens a configuration file (Alt+O)")},
        {ui_.vgcrnrbtnCornerButton4, "vgcrnrbtnCornerButton4", "SAVE", 147, Qt::Key_S, &TForm1::imgSaveClick,
         QT_TR_NOOP("Saves the settings to a configuration file (Alt+S)")},
        {ui_.vgcrnrbtnCornerButton5, "vgcrnrbtnCornerButton5", "UPF", 190, Qt::Key_U, &TForm1::imgUPFClick,
         QT_TR_NOOP("Updates the servo's firmware from a package (Alt+U)")},
        {ui_.vgcrnrbtnCornerButton9, "vgcrnrbtnCornerButton9", "DEFAULT", 234, Qt::Key_D,
         &TForm1::vgcrnrbtnCornerButton9Click, QT_TR_NOOP("Restores the servo's factory settings (Alt+D)")},
        {ui_.vgcrnrbtnCornerButton6, "vgcrnrbtnCornerButton6", "EXIT", 280, Qt::Key_X, &TForm1::imgExitClick,
         QT_TR_NOOP("Closes the program (Alt+X)")},
    };
    for (const Command& c : commands) {
        c.button = place(new CornerButton(ui_.vgscn1), c.name, QRect(3, c.top, 89, 28));
        c.button->setText(QLatin1String(c.text));
        c.button->setFont(arialBold(c.button == ui_.vgcrnrbtnCornerButton9 ? 15 : 19));
        c.button->setAccessibleDescription(tr(c.description));
        c.button->setToolTip(tr(c.description));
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
