#include "app/Unit1.h"

#include "app/CornerButton.h"
#include "app/Guarded.h"
#include "app/Picture.h"
#include "app/WindowMover.h"
#include "cipher/XAes.h"
#include "firmware/Unit2.h"
#include "link/Protocol.h"
#include "link/ServoIdentity.h"
#include "params/ConfigFile.h"
#include "params/ParamEditor.h"
#include "params/SpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

namespace {

const QString kVersionLine = QStringLiteral("V0.147");

// Colours that start-up gives to controls.
const QColor kPanelColour(35, 24, 21);
const QColor kLogColour(42, 42, 42);
const QColor kTravelLabelColour(71, 80, 86);

template <class W>
W* place(W* widget, const char* name, const QRect& geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

QFont arialBold(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// A control's style font is its typeface together with its text colour.
void setStyleFont(QWidget* widget, const QFont& font, const QColor& colour)
{
    widget->setFont(font);
    setTextColour(widget, colour);
}

void copyStyleFont(const QWidget* from, QWidget* to)
{
    setStyleFont(to, from->font(), from->palette().color(QPalette::WindowText));
}

// The colours of everything on the pages: light text on dark grey, amber for what is active.
QPalette pagePalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x26, 0x2c, 0x31));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x14, 0x17, 0x1a));
    p.setColor(QPalette::AlternateBase, QColor(0x1c, 0x20, 0x24));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x8c, 0x97, 0x9e));
    p.setColor(QPalette::Button, QColor(0x3a, 0x41, 0x47));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0xf2, 0xa3, 0x3a));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Light, QColor(0x5d, 0x69, 0x72));
    p.setColor(QPalette::Midlight, QColor(0x4a, 0x54, 0x5c));
    p.setColor(QPalette::Mid, QColor(0x30, 0x37, 0x3c));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1e, 0x21));
    p.setColor(QPalette::Shadow, QColor(0x0a, 0x0b, 0x0c));
    p.setColor(QPalette::ToolTipBase, QColor(0x2c, 0x33, 0x38));
    p.setColor(QPalette::ToolTipText, Qt::white);
    const QColor dimmed(0x7d, 0x86, 0x8c);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x1a, 0x1e, 0x21));
    return p;
}

// What the palette cannot say: visible check box squares, quiet group frames and a slim scroll
// bar for the log.
const char kCheckBoxStyle[] = R"(
QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid #6b7780; border-radius: 2px; background: #101316; }
QCheckBox::indicator:hover { border-color: #f2a33a; }
QCheckBox::indicator:checked { background: #f2a33a; border-color: #f2a33a; image: url(:/artwork/check.svg); }
QCheckBox::indicator:disabled { border-color: #3d474e; background: #1a1e21; }
QCheckBox::indicator:checked:disabled { background: #7a5a2c; border-color: #7a5a2c; }
)";
const char kGroupBoxStyle[] = R"(
QGroupBox { border: 1px solid #3d474e; border-radius: 4px; margin-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 2px; }
)";
const char kScrollBarStyle[] = R"(
QScrollBar:vertical { background: #202427; width: 12px; margin: 0; }
QScrollBar::handle:vertical { background: #4a545c; min-height: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:vertical:hover { background: #6b7780; }
QScrollBar::handle:vertical:disabled { background: #2c3237; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
)";

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& caption)
{
    return place(new QLabel(caption, parent), name, geometry);
}

QSlider* makeSlider(QWidget* parent, const char* name, const QRect& geometry, int minimum, int maximum, int position)
{
    auto* slider = place(new QSlider(Qt::Horizontal, parent), name, geometry);
    slider->setRange(minimum, maximum);
    slider->setValue(position);
    return slider;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QRect& geometry, const QString& caption)
{
    auto* box = place(new QCheckBox(caption, parent), name, geometry);
    box->setStyleSheet(QLatin1String(kCheckBoxStyle));
    return box;
}

SpinEdit* makeSpinEdit(QWidget* parent, const char* name, QPoint at, double minimum, double maximum, double step,
                       const QString& format, double value)
{
    auto* edit = place(new SpinEdit(parent), name, QRect(at, QSize(81, 21)));
    edit->setRange(minimum, maximum);
    edit->setSingleStep(step);
    edit->setDisplayFormat(format);
    edit->setValue(value);
    edit->setEnabled(false);
    return edit;
}

QWidget* makePage(QStackedWidget* stack, const char* name)
{
    auto* page = new QWidget(stack);
    page->setObjectName(QLatin1String(name));
    stack->addWidget(page);
    return page;
}

// The firmware update's view of the window.
class WindowUpdateHost final : public firmware::UpdateHost {
public:
    explicit WindowUpdateHost(TForm1& form)
        : form_(form)
    {
    }

    void addLine(const QString& line) override { form_.statusLog().add(line); }
    void replaceLastLine(const QString& line) override { form_.statusLog().replaceLast(line); }
    void repaintLog() override { form_.statusLog().refresh(); }

    QString choosePackage() override
    {
        QFileDialog& dialog = *form_.controls().dlgOpen1;
        dialog.selectNameFilter(dialog.nameFilters().at(1)); // packages, *.sfw
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

    bool confirm(const QString& question) override
    {
        TForm2& dialog = form_.Form2();
        dialog.ilbl1()->setText(question);
        dialog.move(form_.pos() + QPoint(170, 200));
        dialog.exec();
        return dialog.Confirmed != 0;
    }

    void runRead() override { form_.imgReadClick(); }
    void startPoll() override { form_.controls().tmr1->start(); }
    void stopPoll() override { form_.controls().tmr1->stop(); }

private:
    TForm1& form_;
};

} // namespace

TForm1::TForm1(HidDeviceController& jv1, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , jv1_(jv1)
{
    Q_INIT_RESOURCE(artwork);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setFixedSize(748, 638);
    // The window-frame colour behind everything.
    QPalette frame = palette();
    frame.setColor(QPalette::Window, Qt::black);
    setPalette(frame);
    setAutoFillBackground(true);
    QFont base(QStringLiteral("Arial"));
    base.setPixelSize(12);
    setFont(base);

    buildMainPage();
    buildServoPage();
    buildCompactPage();
    buildCommandColumn();
    buildComponents();
    bindEditor();
    FormCreate();
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::buildMainPage()
{
    ui_.cxpgcntrl2 = place(new QStackedWidget(this), "cxpgcntrl2", QRect(-8, 0, 760, 637));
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

    ui_.cxm1 = place(new QPlainTextEdit(page), "cxm1", QRect(24, 112, 697, 129));
    ui_.cxm1->setFrameShape(QFrame::NoFrame);
    ui_.cxm1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui_.cxm1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui_.cxm1->verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    ui_.cxm1->setFont(arialBold(12));
    QPalette logPalette = ui_.cxm1->palette();
    logPalette.setColor(QPalette::Text, QColor(0xe4, 0xe7, 0xea));
    ui_.cxm1->setPalette(logPalette);
    ui_.cxm1->setPlainText(QStringLiteral("cxm1"));
    log_.emplace(*ui_.cxm1);

    ui_.imgNoConn = place(new Picture({QStringLiteral(":/artwork/link-off.svg")}, Picture::Fit::Stretch, page),
                          "imgNoConn", QRect(40, 607, 25, 25));
    ui_.imgNoConn->setEnabled(false);
    ui_.imgConn = place(new Picture({QStringLiteral(":/artwork/link-on.svg")}, Picture::Fit::Stretch, page),
                        "imgConn", QRect(16, 607, 25, 25));
    ui_.imgConn->setEnabled(false);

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

void TForm1::buildServoPage()
{
    QWidget* page = ui_.cxtbsht1 = makePage(ui_.cxpgcntrl1, "cxtbsht1");
    ui_.img4 = place(new Picture({QStringLiteral(":/artwork/page.svg"), QStringLiteral(":/artwork/support.svg")},
                                 Picture::Fit::Stretch, page),
                     "img4", QRect(0, 0, 761, 353));

    ui_.lbl2 = makeLabel(page, "lbl2", QRect(48, 56, 160, 20), QStringLiteral("Travel Range:"));
    ui_.rztrAngle = makeSlider(page, "rztrAngle", QRect(208, 56, 132, 25), 1, 255, 22);
    ui_.lbl6 = makeLabel(page, "lbl6", QRect(48, 85, 160, 20), QStringLiteral("Servo Neutral:"));
    ui_.rztrNeutral = makeSlider(page, "rztrNeutral", QRect(208, 85, 132, 25), -127, 127, 0);
    ui_.lbl4 = makeLabel(page, "lbl4", QRect(48, 115, 160, 20), QStringLiteral("Damping Factor: "));
    ui_.rztrDamping = makeSlider(page, "rztrDamping", QRect(208, 113, 132, 25), 50, 600, 50);
    ui_.lbl3 = makeLabel(page, "lbl3", QRect(48, 144, 160, 20), QStringLiteral("PWM Power:"));
    ui_.rztrPWM = makeSlider(page, "rztrPWM", QRect(208, 142, 132, 25), 100, 255, 100);
    ui_.lbl5 = makeLabel(page, "lbl5", QRect(48, 173, 160, 20), QStringLiteral("Sensitivity : "));
    ui_.rztrSensi = makeSlider(page, "rztrSensi", QRect(208, 171, 132, 25), 0, 3, 1);
    ui_.ckSoftStart = makeCheckBox(page, "ckSoftStart", QRect(48, 208, 115, 17), QStringLiteral("Soft Start"));
    ui_.ckInv = makeCheckBox(page, "ckInv", QRect(48, 232, 115, 17), QStringLiteral("Inversion"));
    ui_.ckNB = makeCheckBox(page, "ckNB", QRect(48, 256, 115, 17), QStringLiteral("Narrow Band"));
    ui_.ckSSR = makeCheckBox(page, "ckSSR", QRect(48, 280, 115, 17), QStringLiteral("SANWA SSR"));
    ui_.lbl1 = makeLabel(page, "lbl1", QRect(280, 8, 200, 20), QStringLiteral("PPM Range:"));
    ui_.lbl1->hide();
    ui_.rztrPPM = makeSlider(page, "rztrPPM", QRect(352, 4, 100, 25), 0, 2, 0);
    ui_.rztrPPM->hide();
    ui_.lbl7 = makeLabel(page, "lbl7", QRect(376, 64, 200, 20), QStringLiteral("Lose PPM Protection"));
    ui_.cbbLostPPM = place(new QComboBox(page), "cbbLostPPM", QRect(376, 80, 177, 23));
    ui_.cbbLostPPM->addItems(
        {QStringLiteral("Release"), QStringLiteral("Keep Position"), QStringLiteral("Go Neutral Position")});
    ui_.cbbLostPPM->setFont(arialBold(12));

    ui_.cxgrpbx2 = place(new QGroupBox(QStringLiteral("  Servo Information  "), page), "cxgrpbx2",
                         QRect(376, 112, 201, 81));
    ui_.cxgrpbx2->setFont(arialBold(12));
    ui_.cxgrpbx2->setStyleSheet(QLatin1String(kGroupBoxStyle));
    setTextColour(ui_.cxgrpbx2, QColor(0x8c, 0x97, 0x9e));
    ui_.cxlblServoName = makeLabel(ui_.cxgrpbx2, "cxlblServoName", QRect(8, 16, 185, 16), QStringLiteral("Servo :"));
    setStyleFont(ui_.cxlblServoName, arialBold(12), Qt::white);
    ui_.cxlblManuf = makeLabel(ui_.cxgrpbx2, "cxlblManuf", QRect(8, 36, 185, 16), QStringLiteral("Production:"));
    ui_.cxlblFirm = makeLabel(ui_.cxgrpbx2, "cxlblFirm", QRect(8, 56, 185, 16), QStringLiteral("Version:"));

    ui_.ckOLpro = makeCheckBox(page, "ckOLpro", QRect(296, 208, 249, 17), QStringLiteral("Over Load Protection"));
    ui_.lbl8 = makeLabel(page, "lbl8", QRect(296, 232, 72, 20), QStringLiteral("Level 1: "));
    ui_.edtL1Time = makeSpinEdit(page, "edtL1Time", {368, 228}, 0, 10.5, 0.2, QStringLiteral("0.0 S"), 1.5);
    ui_.edtL1Time->setFont(arialBold(12));
    ui_.edtL1PWM = makeSpinEdit(page, "edtL1PWM", {464, 228}, 29, 100, 0.1, QStringLiteral("0.0 %"), 60);
    ui_.lbl9 = makeLabel(page, "lbl9", QRect(296, 256, 72, 20), QStringLiteral("Level 2: "));
    ui_.edtL2Time = makeSpinEdit(page, "edtL2Time", {368, 252}, 0, 10.5, 0.2, QStringLiteral("0.0 S"), 5);
    ui_.edtL2PWM = makeSpinEdit(page, "edtL2PWM", {464, 252}, 29, 100, 0.1, QStringLiteral("0.0 %"), 40);
    ui_.lbl10 = makeLabel(page, "lbl10", QRect(296, 280, 72, 20), QStringLiteral("Level 3: "));
    ui_.edtL3Time = makeSpinEdit(page, "edtL3Time", {368, 276}, 0, 10.5, 0.2, QStringLiteral("0.0 S"), 10.5);
    ui_.edtL3PWM = makeSpinEdit(page, "edtL3PWM", {464, 276}, 29, 100, 0.1, QStringLiteral("0.0 %"), 29);

    ui_.img8 = place(new ClickArea(page), "img8", QRect(448, 0, 161, 41));
    ui_.img8->setCursor(Qt::PointingHandCursor);
    connect(ui_.img8, &ClickArea::clicked, this, &TForm1::img8Click);

    ui_.cxlbl1 = makeLabel(page, "cxlbl1", QRect(184, 0, 150, 20), QStringLiteral("Basic Parameter"));
    setStyleFont(ui_.cxlbl1, arialBold(15), Qt::white);
    ui_.cxlbl1->hide();
}

void TForm1::buildCompactPage()
{
    QWidget* page = ui_.cxtbsht4 = makePage(ui_.cxpgcntrl1, "cxtbsht4");
    ui_.img9 = place(new Picture({QStringLiteral(":/artwork/page.svg")}, Picture::Fit::Natural, page), "img9",
                     QRect(0, 0, 761, 353));
    const QFont font = arialBold(13);

    ui_.lbl13 = makeLabel(page, "lbl13", QRect(64, 53, 160, 18), QStringLiteral("PWM Power:"));
    ui_.rztr3 = makeSlider(page, "rztr3", QRect(224, 49, 153, 32), 100, 255, 100);
    ui_.lbl12 = makeLabel(page, "lbl12", QRect(64, 88, 160, 18), QStringLiteral("ProPTL:"));
    ui_.rztr2 = makeSlider(page, "rztr2", QRect(224, 80, 153, 25), 0, 255, 60);
    ui_.ck1 = makeCheckBox(page, "ck1", QRect(64, 136, 115, 17), QStringLiteral("Inversion"));
    ui_.cxgrpbx4 = place(new QGroupBox(QStringLiteral("Servo Information"), page), "cxgrpbx4",
                         QRect(64, 168, 185, 81));
    setTextColour(ui_.cxgrpbx4, QColor(0x8c, 0x97, 0x9e));
    ui_.cxgrpbx4->setStyleSheet(QLatin1String(kGroupBoxStyle));
    ui_.cxlbl7 = makeLabel(ui_.cxgrpbx4, "cxlbl7", QRect(8, 56, 169, 18), QStringLiteral("Vision:"));
    // Children of the page, laid over the group box at the same offsets as on the parameter page.
    ui_.cxlbl5 = makeLabel(page, "cxlbl5", QRect(72, 184, 169, 18), QStringLiteral("Servo :"));
    ui_.cxlbl6 = makeLabel(page, "cxlbl6", QRect(72, 204, 169, 18), QStringLiteral("Production:"));
    ui_.cxlbl4 = makeLabel(page, "cxlbl4", QRect(176, 8, 150, 18), QStringLiteral("Basic Parameter"));
    ui_.cxlbl4->hide();
    for (QWidget* w : {static_cast<QWidget*>(ui_.lbl13), static_cast<QWidget*>(ui_.lbl12),
                       static_cast<QWidget*>(ui_.ck1), static_cast<QWidget*>(ui_.cxgrpbx4),
                       static_cast<QWidget*>(ui_.cxlbl7), static_cast<QWidget*>(ui_.cxlbl5),
                       static_cast<QWidget*>(ui_.cxlbl6), static_cast<QWidget*>(ui_.cxlbl4)})
        w->setFont(font);
    for (QLabel* label : {ui_.lbl13, ui_.lbl12, ui_.cxlbl7, ui_.cxlbl5, ui_.cxlbl6, ui_.cxlbl4})
        setTextColour(label, Qt::white);
    setTextColour(ui_.ck1, Qt::white);

    ui_.cxpgcntrl1->setCurrentWidget(ui_.cxtbsht1);
}

void TForm1::buildCommandColumn()
{
    ui_.vgscn1 = place(new QWidget(ui_.rzpnl1), "vgscn1", QRect(620, 24, 105, 313));
    struct Command {
        CornerButton*& button;
        const char* name;
        const char* text;
        int top;
        void (TForm1::*handler)();
    };
    const Command commands[] = {
        {ui_.vgcrnrbtnCornerButton1, "vgcrnrbtnCornerButton1", "READ", 10, &TForm1::imgReadClick},
        {ui_.vgcrnrbtnCornerButton2, "vgcrnrbtnCornerButton2", "WRITE", 55, &TForm1::img5Click},
        {ui_.vgcrnrbtnCornerButton3, "vgcrnrbtnCornerButton3", "OPEN", 102, &TForm1::imgOpenClick},
        {ui_.vgcrnrbtnCornerButton4, "vgcrnrbtnCornerButton4", "SAVE", 147, &TForm1::imgSaveClick},
        {ui_.vgcrnrbtnCornerButton5, "vgcrnrbtnCornerButton5", "UPF", 190, &TForm1::imgUPFClick},
        {ui_.vgcrnrbtnCornerButton9, "vgcrnrbtnCornerButton9", "DEFAULT", 234, &TForm1::vgcrnrbtnCornerButton9Click},
        {ui_.vgcrnrbtnCornerButton6, "vgcrnrbtnCornerButton6", "EXIT", 280, &TForm1::imgExitClick},
    };
    for (const Command& c : commands) {
        c.button = place(new CornerButton(ui_.vgscn1), c.name, QRect(3, c.top, 89, 28));
        c.button->setText(QLatin1String(c.text));
        c.button->setFont(arialBold(c.button == ui_.vgcrnrbtnCornerButton9 ? 15 : 19));
        connect(c.button, &QAbstractButton::clicked, this, c.handler);
    }
}

void TForm1::buildComponents()
{
    ui_.tmr1 = new QTimer(this);
    ui_.tmr1->setObjectName(QStringLiteral("tmr1"));
    ui_.tmr1->setInterval(300);
    connect(ui_.tmr1, &QTimer::timeout, this, &TForm1::tmr1Timer);

    // The controller's notifications are handled at once: a device object lives only until the
    // handlers of its removal have returned.
    connect(&jv1_, &HidDeviceController::arrival, this, &TForm1::jv1Arrival, Qt::DirectConnection);
    connect(&jv1_, &HidDeviceController::deviceUnplug, this, &TForm1::jv1DeviceUnplug, Qt::DirectConnection);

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

    xs1 = new TXAes(this);
    xs1->setObjectName(QStringLiteral("xs1"));
    connect(xs1, &TXAes::keyLenRejected, this, [this](const QString& caption, const QString& text) {
        guarded(this, [&] {
            QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
            box.exec();
        });
    });
}

void TForm1::bindEditor()
{
    ServoPageControls servo;
    servo.rztrAngle = ui_.rztrAngle;
    servo.rztrNeutral = ui_.rztrNeutral;
    servo.rztrDamping = ui_.rztrDamping;
    servo.rztrPWM = ui_.rztrPWM;
    servo.rztrSensi = ui_.rztrSensi;
    servo.rztrPPM = ui_.rztrPPM;
    servo.ckSoftStart = ui_.ckSoftStart;
    servo.ckInv = ui_.ckInv;
    servo.ckNB = ui_.ckNB;
    servo.ckSSR = ui_.ckSSR;
    servo.ckOLpro = ui_.ckOLpro;
    servo.cbbLostPPM = ui_.cbbLostPPM;
    servo.edtL1PWM = ui_.edtL1PWM;
    servo.edtL1Time = ui_.edtL1Time;
    servo.edtL2PWM = ui_.edtL2PWM;
    servo.edtL2Time = ui_.edtL2Time;
    servo.edtL3PWM = ui_.edtL3PWM;
    servo.edtL3Time = ui_.edtL3Time;
    servo.lbl1 = ui_.lbl1;
    servo.lbl2 = ui_.lbl2;
    servo.lbl3 = ui_.lbl3;
    servo.lbl4 = ui_.lbl4;
    servo.lbl5 = ui_.lbl5;
    servo.lbl6 = ui_.lbl6;
    CompactPageControls compact;
    compact.rztr3 = ui_.rztr3;
    compact.rztr2 = ui_.rztr2;
    compact.ck1 = ui_.ck1;
    compact.lbl13 = ui_.lbl13;
    compact.lbl12 = ui_.lbl12;
    editor_ = std::make_unique<ParamEditor>(servo, compact);

    // Program changes run the handlers too: valueChanged and toggled fire for them, clicked not.
    const std::pair<QSlider*, void (TForm1::*)()> sliders[] = {
        {ui_.rztrAngle, &TForm1::rztrAngleChange}, {ui_.rztrNeutral, &TForm1::rztrNeutralChange},
        {ui_.rztrDamping, &TForm1::rztrDampingChange}, {ui_.rztrPWM, &TForm1::rztrPWMChange},
        {ui_.rztrSensi, &TForm1::rztrSensiChange}, {ui_.rztrPPM, &TForm1::rztrPPMChange},
        {ui_.rztr2, &TForm1::rztr2Change}, {ui_.rztr3, &TForm1::rztr3Change},
    };
    for (const auto& [slider, handler] : sliders)
        connect(slider, &QAbstractSlider::valueChanged, this, handler);
    const std::pair<QCheckBox*, void (TForm1::*)()> boxes[] = {
        {ui_.ckNB, &TForm1::ckNBClick}, {ui_.ckSSR, &TForm1::ckSSRClick}, {ui_.ckOLpro, &TForm1::ckOLproClick}};
    for (const auto& [box, handler] : boxes)
        connect(box, &QAbstractButton::toggled, this, handler);
}

void TForm1::FormCreate()
{
    ui_.rzpnl1->setAutoFillBackground(true);
    QPalette panel = ui_.rzpnl1->palette();
    panel.setColor(QPalette::Window, kPanelColour);
    ui_.rzpnl1->setPalette(panel);
    QPalette memo = ui_.cxm1->palette();
    memo.setColor(QPalette::Base, kLogColour);
    ui_.cxm1->setPalette(memo);

    // The page controls are stacks without tab strips: pages change under program control only.

    rztrPPMChange();
    rztrAngleChange();
    rztrPWMChange();
    rztrDampingChange();
    rztrSensiChange();
    rztrNeutralChange();

    // The labels lie on a transparent ground, so lbl2's colour is kept but not painted.
    copyStyleFont(ui_.cxlbl1, ui_.lbl2);
    QPalette travel = ui_.lbl2->palette();
    travel.setColor(QPalette::Window, kTravelLabelColour);
    ui_.lbl2->setPalette(travel);
    for (QWidget* w : std::initializer_list<QWidget*>{ui_.lbl6, ui_.lbl3, ui_.lbl4, ui_.lbl5, ui_.ckOLpro, ui_.lbl8,
                                                      ui_.lbl9, ui_.lbl10, ui_.lbl7})
        copyStyleFont(ui_.cxlbl1, w);
    for (SpinEdit* edit : {ui_.edtL2Time, ui_.edtL3Time, ui_.edtL1PWM, ui_.edtL2PWM, ui_.edtL3PWM}) {
        edit->setFont(ui_.edtL1Time->font());
        edit->setPalette(ui_.edtL1Time->palette());
    }
    for (QCheckBox* box : {ui_.ckSoftStart, ui_.ckInv, ui_.ckNB, ui_.ckSSR})
        copyStyleFont(ui_.cxlbl1, box);
    copyStyleFont(ui_.cxlblServoName, ui_.cxlblManuf);
    copyStyleFont(ui_.cxlblServoName, ui_.cxlblFirm);

    move(200, 200);
    ShowLinkState(false);
    log_->clear();

    resetIdentityLabels();

    log_->add(kVersionLine);
}

void TForm1::FormDestroy()
{
    // The adapter is given back as it is: nothing is sent to it.
    if (exchange_.Adapter) {
        jv1_.checkIn(exchange_.Adapter);
        exchange_.Adapter = nullptr;
        exchange_.AdapterReady = false;
    }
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
    guarded(this, [this] {
        if (!exchange_.AdapterReady || servo_.PollBusy) {
            log_->add(QStringLiteral("Error 01:Please check connect of module!"));
            return;
        }
        IdentityReply id{};
        const bool identified = exchange_.ReadServoBlock(proto::kCmdIdentity, 0, id.data(), id.size());
        const int family = identified ? ReadFamily(id) : kFamilyNone;
        if (family == kFamilyNone) {
            log_->add(QStringLiteral("Error 02:Please check connect of module!"));
            servo_.ServoFamily = kFamilyNone;
            servo_.ServoName.clear();
            resetIdentityLabels();
            return;
        }
        servo_.ServoFamily = family;
        ui_.cxlblFirm->setText(QStringLiteral("Version: ") + VersionText(id));

        exchange_.Sleep(proto::kBlockPauseMs);
        ParamBlockBytes block{};
        if (!exchange_.ReadServoBlock(proto::kCmdReadBlock, 0, block.data(), kParamBlockSize)) {
            log_->add(QStringLiteral("Error 03:Can't read parameter!"));
            return;
        }
        if (family == kFamily850) {
            servo_.ServoName = ServoNameOf(block);
            ui_.cxlblServoName->setText(QStringLiteral("Servo: ") + servo_.ServoName);
            ui_.cxlblManuf->setText(QStringLiteral("Production: ") + ProductionDateOf(block));
            ui_.vgcrnrbtnCornerButton9->setEnabled(DefaultRestoreAllowed(block));
            editor_->ShowServoParams(block);
            log_->add(QStringLiteral("Success read parameter!"));
        } else if (family == kFamily855) {
            servo_.ServoName = ServoNameOf(block);
            ui_.vgcrnrbtnCornerButton9->setEnabled(false);
            editor_->ShowCompactParams(block);
            log_->add(QStringLiteral("Success read parameter!"));
        }
    });
}

void TForm1::img5Click()
{
    guarded(this, [this] {
        if (!exchange_.AdapterReady || servo_.ServoFamily == kFamilyNone || servo_.PollBusy) {
            log_->add(QStringLiteral("Error 05:Please check connect or module"));
            return;
        }
        // The block is read afresh so that every byte the editor does not own goes back as the
        // servo holds it.
        ParamBlockBytes fresh{};
        if (!exchange_.ReadServoBlock(proto::kCmdReadBlock, 0, fresh.data(), kParamBlockSize)) {
            log_->add(QStringLiteral("Error 04:Can't read parameter!"));
            return;
        }
        ParamBlock = fresh;
        if (servo_.ServoFamily == kFamily850)
            editor_->StoreServoParams(ParamBlock);
        else if (servo_.ServoFamily == kFamily855)
            editor_->StoreCompactParams(ParamBlock);
        const bool written = exchange_.WriteServoBlock(proto::kCmdWriteBlock, 0, ParamBlock.data(), kParamBlockSize);
        log_->add(written ? QStringLiteral("Success write parameter!")
                          : QStringLiteral("Error 06:Can't write parameter!"));
    });
}

void TForm1::vgcrnrbtnCornerButton9Click()
{
    guarded(this, [this] {
        if (!exchange_.AdapterReady || servo_.PollBusy)
            return;
        std::uint8_t done = 0;
        const bool answered = exchange_.ReadServoBlock(proto::kCmdRestoreDefaults, 0, &done, 1);
        log_->add(answered && done == proto::kDefaultsDone ? QStringLiteral("Success to default!")
                                                           : QStringLiteral("Error! Can't set default!"));
    });
}

void TForm1::imgOpenClick()
{
    guarded(this, [this] {
        // The update selects the package filter; OPEN always offers configuration files first.
        ui_.dlgOpen1->selectNameFilter(ui_.dlgOpen1->nameFilters().constFirst());
        if (ui_.dlgOpen1->exec() != QDialog::Accepted || ui_.dlgOpen1->selectedFiles().isEmpty())
            return;
        ReadConfigFile(ui_.dlgOpen1->selectedFiles().constFirst(), ParamBlock);
        if (servo_.ServoFamily == kFamily850)
            editor_->ShowServoParams(ParamBlock);
        else if (servo_.ServoFamily == kFamily855)
            editor_->ShowCompactParams(ParamBlock);
    });
}

void TForm1::imgSaveClick()
{
    guarded(this, [this] {
        if (ui_.dlgSave1->exec() != QDialog::Accepted || ui_.dlgSave1->selectedFiles().isEmpty())
            return;
        ConfigFileWriter file(ui_.dlgSave1->selectedFiles().constFirst());
        if (servo_.ServoFamily == kFamily850)
            editor_->StoreServoParams(ParamBlock);
        else if (servo_.ServoFamily == kFamily855)
            editor_->StoreCompactParams(ParamBlock);
        file.write(ParamBlock);
    });
}

void TForm1::imgUPFClick()
{
    guarded(this, [this] {
        WindowUpdateHost host(*this);
        update_.run(exchange_, servo_, *xs1, host);
    });
}

void TForm1::imgExitClick()
{
    guarded(this, [this] { close(); });
}

void TForm1::tmr1Timer()
{
    guarded(this, [this] {
        const std::optional<PollOutcome> outcome = poll_.run(exchange_, servo_);
        if (!outcome)
            return;
        if (outcome->classified)
            ui_.cxpgcntrl1->setCurrentWidget(servo_.ServoFamily == kFamily855 ? ui_.cxtbsht4 : ui_.cxtbsht1);
        if (outcome->pluggedIn)
            showPluggedInServo(*outcome);
        if (outcome->removed)
            log_->add(QStringLiteral("Servo remove!"));
    });
}

void TForm1::showPluggedInServo(const PollOutcome& outcome)
{
    log_->add(QStringLiteral("Servo plug-in!"));
    const bool compact = servo_.ServoFamily == kFamily855;
    (compact ? ui_.cxlbl7 : ui_.cxlblFirm)->setText(QStringLiteral("Version: ") + VersionText(outcome.identity));
    if (!outcome.blockRead)
        return;
    servo_.ServoName = ServoNameOf(outcome.block);
    (compact ? ui_.cxlbl5 : ui_.cxlblServoName)->setText(QStringLiteral("Servo: ") + servo_.ServoName);
    ui_.vgcrnrbtnCornerButton9->setEnabled(!compact && DefaultRestoreAllowed(outcome.block));
    (compact ? ui_.cxlbl6 : ui_.cxlblManuf)->setText(QStringLiteral("Production: ") + ProductionDateOf(outcome.block));
    if (compact)
        editor_->ShowCompactParams(outcome.block);
    else
        editor_->ShowServoParams(outcome.block);
}

void TForm1::jv1Arrival(HidDevice* device)
{
    guarded(this, [this, device] {
        if (device->vendorId() != kAdapterVendorId || device->productId() != kAdapterProductId)
            return;
        if (exchange_.Adapter == nullptr)
            exchange_.Adapter = jv1_.checkOutById(kAdapterVendorId, kAdapterProductId);
        if (exchange_.Adapter != nullptr) {
            ConnectAdapter();
            servo_.ServoWasPresent = false;
            servo_.ServoPresent = false;
            return;
        }
        DisconnectAdapter();
        ui_.tmr1->stop();
        // An adapter that is there but cannot be opened must not fail silently.
        const QString why = jv1_.lastError();
        if (!why.isEmpty())
            log_->add(why);
    });
}

void TForm1::jv1DeviceUnplug(HidDevice* device)
{
    guarded(this, [this, device] {
        if (device == nullptr || device != exchange_.Adapter)
            return;
        exchange_.AdapterReady = false;
        ui_.tmr1->stop();
        jv1_.checkIn(exchange_.Adapter);
        DisconnectAdapter();
        exchange_.Adapter = nullptr;
    });
}

void TForm1::ConnectAdapter()
{
    if (!PrepareAdapter()) {
        AdapterPrepared = false;
        return;
    }
    AdapterPrepared = true;
    exchange_.AdapterReady = true;
    log_->clear();
    log_->add(QStringLiteral("Info:") + exchange_.Adapter->productName());
    log_->add(QStringLiteral("Adapter plug-in!"));
    ShowLinkState(true);
    ui_.tmr1->start();
}

bool TForm1::PrepareAdapter()
{
    switch (PrepareAdapterMode(exchange_)) {
    case Preparation::Ready:
        return true;
    case Preparation::Switched:
        log_->add(QStringLiteral("Initial read parameter!"));
        return true;
    case Preparation::Failed:
        break;
    }
    return false;
}

void TForm1::DisconnectAdapter()
{
    exchange_.AdapterReady = false;
    ShowLinkState(false);
    if (AdapterPrepared)
        log_->add(QStringLiteral("Adapter remove!"));
    servo_.ServoWasPresent = false;
    servo_.ServoPresent = false;
    resetIdentityLabels();
}

void TForm1::resetIdentityLabels()
{
    ui_.cxlblServoName->setText(QStringLiteral("Servo: "));
    ui_.cxlblManuf->setText(QStringLiteral("Production: "));
    ui_.cxlblFirm->setText(QStringLiteral("Version: "));
    ui_.cxlbl5->setText(QStringLiteral("Servo: "));
    ui_.cxlbl6->setText(QStringLiteral("Production: "));
    ui_.cxlbl7->setText(QStringLiteral("Version: "));
}

void TForm1::rztrPPMChange()
{
    guarded(this, [this] { editor_->rztrPPMChange(); });
}

void TForm1::rztrAngleChange()
{
    guarded(this, [this] { editor_->rztrAngleChange(); });
}

void TForm1::rztrNeutralChange()
{
    guarded(this, [this] { editor_->rztrNeutralChange(); });
}

void TForm1::rztrPWMChange()
{
    guarded(this, [this] { editor_->rztrPWMChange(); });
}

void TForm1::rztrDampingChange()
{
    guarded(this, [this] { editor_->rztrDampingChange(); });
}

void TForm1::rztrSensiChange()
{
    guarded(this, [this] { editor_->rztrSensiChange(); });
}

void TForm1::rztr2Change()
{
    guarded(this, [this] { editor_->rztr2Change(); });
}

void TForm1::rztr3Change()
{
    guarded(this, [this] { editor_->rztr3Change(); });
}

void TForm1::ckNBClick()
{
    guarded(this, [this] { editor_->ckNBClick(); });
}

void TForm1::ckSSRClick()
{
    guarded(this, [this] { editor_->ckSSRClick(); });
}

void TForm1::ckOLproClick()
{
    guarded(this, [this] { editor_->ckOLproClick(); });
}

void TForm1::img8Click()
{
    guarded(this, [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kSupportPage))); });
}

void TForm1::btn1Click()
{
    guarded(this, [this] { log_->add(QStringLiteral("Test")); });
}

void TForm1::btn2Click()
{
    guarded(this, [this] { form2_->show(); });
}
