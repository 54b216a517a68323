#include "editor/ParamPages.h"

#include "common/StatusLines.h"
#include "editor/SpinEdit.h"
#include "params/Settings.h"
#include "widgets/Picture.h"
#include "widgets/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>

using namespace settings;
using namespace theme;

namespace {

const QColor kTravelLabelColour(71, 80, 86);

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

void buildServoPage(QStackedWidget& stack, ParamPageControls& ui)
{
    QWidget* page = ui.cxtbsht1 = makePage(&stack, "cxtbsht1");
    ui.img4 = place(new Picture({QStringLiteral(":/artwork/page.svg"), QStringLiteral(":/artwork/support.svg")},
                                Picture::Fit::Stretch, page),
                    "img4", QRect(0, 0, 761, 353));

    ui.lbl2 = makeLabel(page, "lbl2", QRect(48, 56, 160, 20), QStringLiteral("Travel Range:"));
    ui.rztrAngle = makeSlider(page, "rztrAngle", QRect(208, 56, 132, 25), kTravelMin, kTravelMax, 22);
    ui.lbl6 = makeLabel(page, "lbl6", QRect(48, 85, 160, 20), QStringLiteral("Servo Neutral:"));
    ui.rztrNeutral = makeSlider(page, "rztrNeutral", QRect(208, 85, 132, 25), kNeutralMin, kNeutralMax, 0);
    ui.lbl4 = makeLabel(page, "lbl4", QRect(48, 115, 160, 20), QStringLiteral("Damping Factor: "));
    ui.rztrDamping = makeSlider(page, "rztrDamping", QRect(208, 113, 132, 25), kDampingMin, kDampingMax, 50);
    ui.lbl3 = makeLabel(page, "lbl3", QRect(48, 144, 160, 20), QStringLiteral("PWM Power:"));
    ui.rztrPWM = makeSlider(page, "rztrPWM", QRect(208, 142, 132, 25), kPwmCodeMin, kPwmCodeMax, 100);
    ui.lbl5 = makeLabel(page, "lbl5", QRect(48, 173, 160, 20), QStringLiteral("Sensitivity : "));
    ui.rztrSensi = makeSlider(page, "rztrSensi", QRect(208, 171, 132, 25), 0, kSensitivityLevels - 1, 1);
    ui.ckSoftStart = makeCheckBox(page, "ckSoftStart", QRect(48, 208, 115, 17), QStringLiteral("Soft Start"));
    ui.ckInv = makeCheckBox(page, "ckInv", QRect(48, 232, 115, 17), QStringLiteral("Inversion"));
    ui.ckNB = makeCheckBox(page, "ckNB", QRect(48, 256, 115, 17), QStringLiteral("Narrow Band"));
    ui.ckSSR = makeCheckBox(page, "ckSSR", QRect(48, 280, 115, 17), QStringLiteral("SANWA SSR"));
    ui.lbl1 = makeLabel(page, "lbl1", QRect(280, 8, 200, 20), QStringLiteral("PPM Range:"));
    ui.lbl1->hide();
    ui.rztrPPM = makeSlider(page, "rztrPPM", QRect(352, 4, 100, 25), 0, kPpmRanges - 1, 0);
    ui.rztrPPM->hide();
    ui.lbl7 = makeLabel(page, "lbl7", QRect(376, 64, 200, 20), QStringLiteral("Lose PPM Protection"));
    ui.cbbLostPPM = place(new QComboBox(page), "cbbLostPPM", QRect(376, 80, 177, 23));
    for (const QString& item : LostPpmTexts())
        ui.cbbLostPPM->addItem(item);
    ui.cbbLostPPM->setFont(arialBold(12));

    ui.cxgrpbx2 = place(new QGroupBox(QStringLiteral("  Servo Information  "), page), "cxgrpbx2",
                        QRect(376, 112, 201, 81));
    ui.cxgrpbx2->setFont(arialBold(12));
    ui.cxgrpbx2->setStyleSheet(QLatin1String(kGroupBoxStyle));
    setTextColour(ui.cxgrpbx2, QColor(0x8c, 0x97, 0x9e));
    ui.cxlblServoName = makeLabel(ui.cxgrpbx2, "cxlblServoName", QRect(8, 16, 185, 16), QStringLiteral("Servo :"));
    setStyleFont(ui.cxlblServoName, arialBold(12), Qt::white);
    ui.cxlblManuf = makeLabel(ui.cxgrpbx2, "cxlblManuf", QRect(8, 36, 185, 16), QStringLiteral("Production:"));
    ui.cxlblFirm = makeLabel(ui.cxgrpbx2, "cxlblFirm", QRect(8, 56, 185, 16), QStringLiteral("Version:"));

    ui.ckOLpro = makeCheckBox(page, "ckOLpro", QRect(296, 208, 249, 17), QStringLiteral("Over Load Protection"));
    ui.lbl8 = makeLabel(page, "lbl8", QRect(296, 232, 72, 20), QStringLiteral("Level 1: "));
    ui.edtL1Time = makeSpinEdit(page, "edtL1Time", {368, 228}, 0, 10.5, 0.2, QStringLiteral("0.0 S"), 1.5);
    ui.edtL1Time->setFont(arialBold(12));
    ui.edtL1PWM = makeSpinEdit(page, "edtL1PWM", {464, 228}, 29, 100, 0.1, QStringLiteral("0.0 %"), 60);
    ui.lbl9 = makeLabel(page, "lbl9", QRect(296, 256, 72, 20), QStringLiteral("Level 2: "));
    ui.edtL2Time = makeSpinEdit(page, "edtL2Time", {368, 252}, 0, 10.5, 0.2, QStringLiteral("0.0 S"), 5);
    ui.edtL2PWM = makeSpinEdit(page, "edtL2PWM", {464, 252}, 29, 100, 0.1, QStringLiteral("0.0 %"), 40);
    ui.lbl10 = makeLabel(page, "lbl10", QRect(296, 280, 72, 20), QStringLiteral("Level 3: "));
    ui.edtL3Time = makeSpinEdit(page, "edtL3Time", {368, 276}, 0, 10.5, 0.2, QStringLiteral("0.0 S"), 10.5);
    ui.edtL3PWM = makeSpinEdit(page, "edtL3PWM", {464, 276}, 29, 100, 0.1, QStringLiteral("0.0 %"), 29);

    ui.img8 = place(new ClickArea(page), "img8", QRect(448, 0, 161, 41));
    ui.img8->setCursor(Qt::PointingHandCursor);
    ui.img8->setFocusPolicy(Qt::StrongFocus);

    ui.cxlbl1 = makeLabel(page, "cxlbl1", QRect(184, 0, 150, 20), QStringLiteral("Basic Parameter"));
    setStyleFont(ui.cxlbl1, arialBold(15), Qt::white);
    ui.cxlbl1->hide();
}

void buildCompactPage(QStackedWidget& stack, ParamPageControls& ui)
{
    QWidget* page = ui.cxtbsht4 = makePage(&stack, "cxtbsht4");
    ui.img9 = place(new Picture({QStringLiteral(":/artwork/page.svg")}, Picture::Fit::Natural, page), "img9",
                    QRect(0, 0, 761, 353));
    const QFont font = arialBold(13);

    ui.lbl13 = makeLabel(page, "lbl13", QRect(64, 53, 160, 18), QStringLiteral("PWM Power:"));
    ui.rztr3 = makeSlider(page, "rztr3", QRect(224, 49, 153, 32), kPwmCodeMin, kPwmCodeMax, 100);
    ui.lbl12 = makeLabel(page, "lbl12", QRect(64, 88, 160, 18), QStringLiteral("ProPTL:"));
    ui.rztr2 = makeSlider(page, "rztr2", QRect(224, 80, 153, 25), 0, kProtectionCodeMax, 60);
    ui.ck1 = makeCheckBox(page, "ck1", QRect(64, 136, 115, 17), QStringLiteral("Inversion"));
    ui.cxgrpbx4 = place(new QGroupBox(QStringLiteral("Servo Information"), page), "cxgrpbx4",
                        QRect(64, 168, 185, 81));
    setTextColour(ui.cxgrpbx4, QColor(0x8c, 0x97, 0x9e));
    ui.cxgrpbx4->setStyleSheet(QLatin1String(kGroupBoxStyle));
    ui.cxlbl7 = makeLabel(ui.cxgrpbx4, "cxlbl7", QRect(8, 56, 169, 18), QStringLiteral("Vision:"));
    // Children of the page, laid over the group box at the same offsets as on the parameter page.
    ui.cxlbl5 = makeLabel(page, "cxlbl5", QRect(72, 184, 169, 18), QStringLiteral("Servo :"));
    ui.cxlbl6 = makeLabel(page, "cxlbl6", QRect(72, 204, 169, 18), QStringLiteral("Production:"));
    ui.cxlbl4 = makeLabel(page, "cxlbl4", QRect(176, 8, 150, 18), QStringLiteral("Basic Parameter"));
    ui.cxlbl4->hide();
    for (QWidget* w : {static_cast<QWidget*>(ui.lbl13), static_cast<QWidget*>(ui.lbl12),
                       static_cast<QWidget*>(ui.ck1), static_cast<QWidget*>(ui.cxgrpbx4),
                       static_cast<QWidget*>(ui.cxlbl7), static_cast<QWidget*>(ui.cxlbl5),
                       static_cast<QWidget*>(ui.cxlbl6), static_cast<QWidget*>(ui.cxlbl4)})
        w->setFont(font);
    for (QLabel* label : {ui.lbl13, ui.lbl12, ui.cxlbl7, ui.cxlbl5, ui.cxlbl6, ui.cxlbl4})
        setTextColour(label, Qt::white);
    setTextColour(ui.ck1, Qt::white);
}

void buildNoSettingsPage(QStackedWidget& stack, ParamPageControls& ui)
{
    QWidget* page = ui.noSettingsPage = makePage(&stack, "noSettingsPage");
    place(new Picture({QStringLiteral(":/artwork/page.svg")}, Picture::Fit::Natural, page), "noSettingsPicture",
          QRect(0, 0, 761, 353));
    ui.noSettingsNote = makeLabel(page, "noSettingsNote", QRect(64, 56, 540, 120), QString());
    ui.noSettingsNote->setWordWrap(true);
    ui.noSettingsNote->setFont(arialBold(15));
    setTextColour(ui.noSettingsNote, Qt::white);
}

// The name a screen reader says, the range it adds, and what the setting does to the servo in
// plain words, which a pointer resting on the control shows too.
void describe(QWidget* control, const char* name, const char* description, const char* effect = nullptr)
{
    control->setAccessibleName(QLatin1String(name));
    control->setAccessibleDescription(QLatin1String(description));
    if (effect != nullptr)
        control->setToolTip(QLatin1String(effect));
}

// What a screen reader says of each control that has no caption of its own, or whose caption
// does not say what it sets.
void describePages(const ParamPageControls& ui)
{
    // Each slider's label shows its value; as its buddy it also tells screen readers that value.
    for (auto [label, slider] : {std::pair{ui.lbl2, ui.rztrAngle}, std::pair{ui.lbl6, ui.rztrNeutral},
                                 std::pair{ui.lbl4, ui.rztrDamping}, std::pair{ui.lbl3, ui.rztrPWM},
                                 std::pair{ui.lbl5, ui.rztrSensi}, std::pair{ui.lbl1, ui.rztrPPM},
                                 std::pair{ui.lbl13, ui.rztr3}, std::pair{ui.lbl12, ui.rztr2}})
        label->setBuddy(slider);
    // Qt gives a read-only list's current item as its accessible name where AT-SPI reads it, and
    // leaves the list's name to the label it is the buddy of.
    ui.lbl7->setBuddy(ui.cbbLostPPM);
    describe(ui.rztrAngle, "Travel range", "How far the servo turns, 1 to 255",
             "How far the servo turns for the full stick movement. Larger values give a wider swing.");
    describe(ui.rztrNeutral, "Servo neutral", "Offset of the centre position, -127 to 127",
             "Moves the centre position the servo holds when the stick is centred.");
    describe(ui.rztrDamping, "Damping factor", "How strongly the servo damps its movement, 50 to 600",
             "How strongly the servo brakes as it nears its target. More damping: less overshoot, slower settling.");
    describe(ui.rztrPWM, "PWM power", "Drive power, 39.2 to 100 percent",
             "The largest power the motor gets. Less power: less torque and current, gentler on the gears.");
    describe(ui.rztrSensi, "Sensitivity", "Ultra high, high, medium or low",
             "How small a change of the signal the servo answers. Higher sensitivity: finer, but it may jitter.");
    describe(ui.rztrPPM, "PPM range", "Pulse width range of the receiver signal",
             "The pulse widths that map to the two ends of the travel; match the transmitter's range.");
    describe(ui.ckSoftStart, "Soft start", "Moves slowly to the first position after power-up",
             "After power-up the servo moves slowly to its first position instead of jumping there.");
    describe(ui.ckInv, "Inversion", "Reverses the direction of rotation",
             "The servo turns the other way for the same stick movement.");
    describe(ui.ckNB, "Narrow band", "Pulse range 450 to 1050 microseconds",
             "For receivers that send narrow-band pulses of 450 to 1050 microseconds.");
    describe(ui.ckSSR, "SANWA SSR", "Pulse range 130 to 470 microseconds",
             "For SANWA SSR receivers, whose pulses are 130 to 470 microseconds.");
    describe(ui.cbbLostPPM, "Lost PPM", "What the servo does when the receiver signal is lost",
             "When the receiver's signal is lost the servo goes limp, keeps its position, or goes to the centre.");
    describe(ui.ckOLpro, "Overload protection", "Reduces power after the servo has been stalled for a while",
             "When the servo stays stalled, its power is cut step by step (three levels below) to save the motor "
             "and gears.");
    SpinEdit* const times[] = {ui.edtL1Time, ui.edtL2Time, ui.edtL3Time};
    SpinEdit* const powers[] = {ui.edtL1PWM, ui.edtL2PWM, ui.edtL3PWM};
    for (int level = 0; level < 3; ++level) {
        SpinEdit* time = times[level];
        SpinEdit* power = powers[level];
        time->setAccessibleName(QStringLiteral("Level %1 time").arg(level + 1));
        time->setAccessibleDescription(QStringLiteral("Seconds of stall before overload level %1, 0 to 10.5")
                                           .arg(level + 1));
        time->setToolTip(QStringLiteral("After this many seconds stalled, the servo drops to the power of level %1.")
                             .arg(level + 1));
        power->setToolTip(QStringLiteral("The power the servo keeps at overload level %1.").arg(level + 1));
        power->setAccessibleName(QStringLiteral("Level %1 power").arg(level + 1));
        power->setAccessibleDescription(QStringLiteral("Power in percent at overload level %1, 29 to 100")
                                            .arg(level + 1));
    }
    describe(ui.rztr3, "PWM power", "Drive power, 39.2 to 100 percent",
             "The largest power the motor gets. Less power: less torque and current, gentler on the gears.");
    describe(ui.rztr2, "Protection time", "Seconds before the stall protection acts, 0 to 25.5",
             "How long the servo may stay stalled before it cuts its power.");
    describe(ui.ck1, "Inversion", "Reverses the direction of rotation",
             "The servo turns the other way for the same stick movement.");
}

ParamPageControls buildPages(QStackedWidget& stack)
{
    ParamPageControls ui;
    buildServoPage(stack, ui);
    buildCompactPage(stack, ui);
    buildNoSettingsPage(stack, ui);
    describePages(ui);
    stack.setCurrentWidget(ui.cxtbsht1);
    return ui;
}

ServoPageControls servoPageOf(const ParamPageControls& ui)
{
    ServoPageControls s;
    s.travelSlider = ui.rztrAngle;
    s.neutralSlider = ui.rztrNeutral;
    s.dampingSlider = ui.rztrDamping;
    s.pwmPowerSlider = ui.rztrPWM;
    s.sensitivitySlider = ui.rztrSensi;
    s.ppmRangeSlider = ui.rztrPPM;
    s.softStartBox = ui.ckSoftStart;
    s.inversionBox = ui.ckInv;
    s.narrowBandBox = ui.ckNB;
    s.ssrBox = ui.ckSSR;
    s.overloadBox = ui.ckOLpro;
    s.lostPpmList = ui.cbbLostPPM;
    s.level1PowerEdit = ui.edtL1PWM;
    s.level1TimeEdit = ui.edtL1Time;
    s.level2PowerEdit = ui.edtL2PWM;
    s.level2TimeEdit = ui.edtL2Time;
    s.level3PowerEdit = ui.edtL3PWM;
    s.level3TimeEdit = ui.edtL3Time;
    s.ppmRangeLabel = ui.lbl1;
    s.travelLabel = ui.lbl2;
    s.pwmPowerLabel = ui.lbl3;
    s.dampingLabel = ui.lbl4;
    s.sensitivityLabel = ui.lbl5;
    s.neutralLabel = ui.lbl6;
    return s;
}

CompactPageControls compactPageOf(const ParamPageControls& ui)
{
    CompactPageControls c;
    c.pwmPowerSlider = ui.rztr3;
    c.protectionTimeSlider = ui.rztr2;
    c.inversionBox = ui.ck1;
    c.pwmPowerLabel = ui.lbl13;
    c.protectionTimeLabel = ui.lbl12;
    return c;
}

} // namespace

ParamPages::ParamPages(QStackedWidget& stack, Runner run, std::function<void()> edited)
    : stack_(stack)
    , ui_(buildPages(stack))
    , servo_(servoPageOf(ui_))
    , compact_(compactPageOf(ui_))
    , editor_(servo_, compact_)
{
    bind(run, edited);
}

void ParamPages::bind(const Runner& run, const std::function<void()>& edited)
{
    QWidget* context = ui_.cxtbsht1;
    const std::pair<QSlider*, void (ParamEditor::*)()> sliders[] = {
        {ui_.rztrAngle, &ParamEditor::travelMoved}, {ui_.rztrNeutral, &ParamEditor::neutralMoved},
        {ui_.rztrDamping, &ParamEditor::dampingMoved}, {ui_.rztrPWM, &ParamEditor::pwmPowerMoved},
        {ui_.rztrSensi, &ParamEditor::sensitivityMoved}, {ui_.rztrPPM, &ParamEditor::ppmRangeMoved},
        {ui_.rztr2, &ParamEditor::protectionTimeMoved}, {ui_.rztr3, &ParamEditor::compactPwmPowerMoved},
    };
    for (const auto& [slider, handler] : sliders)
        QObject::connect(slider, &QAbstractSlider::valueChanged, context,
                         [this, run, h = handler] { run([this, h] { (editor_.*h)(); }); });
    const std::pair<QCheckBox*, void (ParamEditor::*)()> boxes[] = {
        {ui_.ckNB, &ParamEditor::narrowBandClicked}, {ui_.ckSSR, &ParamEditor::ssrClicked},
        {ui_.ckOLpro, &ParamEditor::overloadClicked}};
    for (const auto& [box, handler] : boxes)
        QObject::connect(box, &QAbstractButton::toggled, context,
                         [this, run, h = handler] { run([this, h] { (editor_.*h)(); }); });
    if (!edited)
        return;
    // Connected after the handlers above, so that an edit is told once its rules have run.
    const auto tell = [this, run, edited] {
        if (!editor_.showing())
            run(edited);
    };
    for (QSlider* slider : {ui_.rztrAngle, ui_.rztrNeutral, ui_.rztrDamping, ui_.rztrPWM, ui_.rztrSensi, ui_.rztrPPM,
                            ui_.rztr2, ui_.rztr3})
        QObject::connect(slider, &QAbstractSlider::valueChanged, context, tell);
    for (QCheckBox* box : {ui_.ckSoftStart, ui_.ckInv, ui_.ckNB, ui_.ckSSR, ui_.ckOLpro, ui_.ck1})
        QObject::connect(box, &QAbstractButton::toggled, context, tell);
    QObject::connect(ui_.cbbLostPPM, &QComboBox::currentIndexChanged, context, tell);
    for (SpinEdit* edit : {ui_.edtL1Time, ui_.edtL1PWM, ui_.edtL2Time, ui_.edtL2PWM, ui_.edtL3Time, ui_.edtL3PWM})
        QObject::connect(edit, &SpinEdit::valueChanged, context, tell);
}

void ParamPages::applyStartupLook()
{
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
}

QList<QWidget*> ParamPages::focusOrder() const
{
    return {ui_.rztrAngle, ui_.rztrNeutral, ui_.rztrDamping, ui_.rztrPWM,  ui_.rztrSensi, ui_.ckSoftStart,
            ui_.ckInv,     ui_.ckNB,        ui_.ckSSR,       ui_.rztrPPM,  ui_.cbbLostPPM, ui_.ckOLpro,
            ui_.edtL1Time, ui_.edtL1PWM,    ui_.edtL2Time,   ui_.edtL2PWM, ui_.edtL3Time, ui_.edtL3PWM,
            ui_.img8,      ui_.rztr3,       ui_.rztr2,       ui_.ck1};
}

void ParamPages::showPageOf(Family family)
{
    stack_.setCurrentWidget(family == Family::Compact855 ? ui_.cxtbsht4 : ui_.cxtbsht1);
}

void ParamPages::showPage(const Page& page)
{
    if (!page.editable()) {
        ui_.noSettingsNote->setText(lines::NoSettingsPage(page.uneditableModel));
        stack_.setCurrentWidget(ui_.noSettingsPage);
        return;
    }
    showPageOf(page.family());
    if (page.family() == Family::Full850)
        editor_.showFull(page.values.full);
    else
        editor_.showCompact(page.values.compact);
}

settings::Settings ParamPages::values(Family family) const
{
    settings::Settings values;
    values.family = family;
    if (family == Family::Full850)
        values.full = editor_.full();
    else if (family == Family::Compact855)
        values.compact = editor_.compact();
    return values;
}

void ParamPages::showIdentity(IdentityPanel panel, const IdentityFields& fields)
{
    const bool compact = panel == IdentityPanel::Compact;
    if (fields.version)
        (compact ? ui_.cxlbl7 : ui_.cxlblFirm)->setText(QStringLiteral("Version: ") + *fields.version);
    if (fields.name)
        (compact ? ui_.cxlbl5 : ui_.cxlblServoName)->setText(QStringLiteral("Servo: ") + *fields.name);
    if (fields.productionDate)
        (compact ? ui_.cxlbl6 : ui_.cxlblManuf)->setText(QStringLiteral("Production: ") + *fields.productionDate);
}

void ParamPages::resetIdentity()
{
    const IdentityFields empty{QString(), QString(), QString()};
    showIdentity(IdentityPanel::Full, empty);
    showIdentity(IdentityPanel::Compact, empty);
}
