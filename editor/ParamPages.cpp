/*
 * Builds the three pages of the parameter stack: the family-850 servo page, the family-855 compact
 * page and a page for models without settings. Their controls are kept in ParamPageControls, and
 * each setting control takes its range, caption, screen-reader name and tip from the settings
 * descriptions. The controls are then mapped into the editor's ServoPageControls and
 * CompactPageControls, and bind() wires their changes to ParamEditor's handlers and to the edited
 * callback, each through the run callback. showPage picks the page for a model and has the editor
 * show its values; values() reads them back for one family.
 */
#include "editor/ParamPages.h"

#include "common/StatusLines.h"
#include "editor/SpinEdit.h"
#include "params/SettingDescriptions.h"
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

// Set as lbl2's window colour in applyStartupLook.
const QColor kTravelLabelColour(71, 80, 86);

// The QString overload serves keys built at run time, such as the overload level keys in
// levelEdit.
const SettingDescription& fullSetting(const QString& key)
{
    return Described(Family::Full850, key);
}

const SettingDescription& fullSetting(const char* key)
{
    return fullSetting(QLatin1String(key));
}

const SettingDescription& compactSetting(const char* key)
{
    return Described(Family::Compact855, QLatin1String(key));
}

// A slider over the positions of the page's range of a setting.
QSlider* settingSlider(QWidget* parent, const char* name, const QRect& geometry, const SettingDescription& setting,
                       int position)
{
    return makeSlider(parent, name, geometry, setting.pageLowestPosition(), setting.pageHighestPosition(), position);
}

QCheckBox* settingBox(QWidget* parent, const char* name, const QRect& geometry, const SettingDescription& setting)
{
    return makeCheckBox(parent, name, geometry, setting.caption);
}

// An edit of an overload level's value over the page's range, in the setting's unit and decimals.
SpinEdit* levelEdit(QWidget* parent, const char* name, QPoint at, int level, const char* key, double step,
                    double value)
{
    // For level 1 and "seconds" the key is overload_protection.levels[1].seconds; levels count
    // from 0, so level 1 here is the page's "Level 2".
    const SettingDescription& setting =
        fullSetting(QStringLiteral("overload_protection.levels[%1].%2").arg(level).arg(QLatin1String(key)));
    auto* edit = place(new SpinEdit(parent), name, QRect(at, QSize(81, 21)));
    edit->setRange(setting.pageMinimum, setting.pageMaximum);
    edit->setSingleStep(step);
    // One zero per decimal, then the control unit, or the setting's unit where the control unit is
    // empty: decimals 1 and unit "s" give the format "0.0s".
    edit->setDisplayFormat(QStringLiteral("0.") + QString(setting.decimals, QLatin1Char('0')) +
                           (setting.controlUnit.isEmpty() ? setting.unit : setting.controlUnit));
    edit->setValue(value);
    // Every level edit starts disabled; ParamEditor enables the six together when overload
    // protection is shown or checked.
    edit->setEnabled(false);
    return edit;
}

void buildServoPage(QStackedWidget& stack, ParamPageControls& ui)
{
    // Built first, this is the stack's first page, and buildPages also makes it current.
    QWidget* page = ui.cxtbsht1 = makePage(&stack, "cxtbsht1");
    ui.img4 = place(new Picture({QStringLiteral(":/artwork/page.svg"), QStringLiteral(":/artwork/support.svg")},
                                Picture::Fit::Stretch, page),
                    "img4", QRect(0, 0, 761, 353));

    ui.lbl2 = makeLabel(page, "lbl2", QRect(48, 56, 160, 20), QStringLiteral("Travel Range:"));
    ui.rztrAngle = settingSlider(page, "rztrAngle", QRect(208, 56, 132, 25), fullSetting("travel"), 22);
    ui.lbl6 = makeLabel(page, "lbl6", QRect(48, 85, 160, 20), QStringLiteral("Servo Neutral:"));
    ui.rztrNeutral = settingSlider(page, "rztrNeutral", QRect(208, 85, 132, 25), fullSetting("neutral"), 0);
    ui.lbl4 = makeLabel(page, "lbl4", QRect(48, 115, 160, 20), QStringLiteral("Damping Factor: "));
    ui.rztrDamping = settingSlider(page, "rztrDamping", QRect(208, 113, 132, 25), fullSetting("damping"), 50);
    ui.lbl3 = makeLabel(page, "lbl3", QRect(48, 144, 160, 20), QStringLiteral("PWM Power:"));
    ui.rztrPWM = settingSlider(page, "rztrPWM", QRect(208, 142, 132, 25), fullSetting("pwm_power_percent"), 100);
    ui.lbl5 = makeLabel(page, "lbl5", QRect(48, 173, 160, 20), QStringLiteral("Sensitivity : "));
    ui.rztrSensi = settingSlider(page, "rztrSensi", QRect(208, 171, 132, 25), fullSetting("sensitivity"), 1);
    ui.ckSoftStart = settingBox(page, "ckSoftStart", QRect(48, 208, 115, 17), fullSetting("soft_start"));
    ui.ckInv = settingBox(page, "ckInv", QRect(48, 232, 115, 17), fullSetting("inversion"));
    ui.ckNB = settingBox(page, "ckNB", QRect(48, 256, 115, 17), fullSetting("narrow_band"));
    ui.ckSSR = settingBox(page, "ckSSR", QRect(48, 280, 115, 17), fullSetting("sanwa_ssr"));
    ui.lbl1 = makeLabel(page, "lbl1", QRect(280, 8, 200, 20), QStringLiteral("PPM Range:"));
    ui.lbl1->hide();
    // The PPM range slider and its label are built hidden; ParamEditor keeps the slider hidden
    // while still writing the label's text.
    ui.rztrPPM = settingSlider(page, "rztrPPM", QRect(352, 4, 100, 25), fullSetting("ppm_range"), 0);
    ui.rztrPPM->hide();
    ui.lbl7 = makeLabel(page, "lbl7", QRect(376, 64, 200, 20), fullSetting("lost_ppm").caption);
    ui.cbbLostPPM = place(new QComboBox(page), "cbbLostPPM", QRect(376, 80, 177, 23));
    // Item order is the lost_ppm choice order, and ParamEditor sets and reads lostPpm as this
    // list's index, so the two must stay in step.
    for (const QString& item : fullSetting("lost_ppm").choices)
        ui.cbbLostPPM->addItem(item);
    ui.cbbLostPPM->setFont(arialBold(12));

    ui.cxgrpbx2 = place(new QGroupBox(QStringLiteral("  Servo Information  "), page), "cxgrpbx2",
                        QRect(376, 112, 201, 81));
    ui.cxgrpbx2->setFont(arialBold(12));
    ui.cxgrpbx2->setStyleSheet(QLatin1String(kGroupBoxStyle));
    setTextColour(ui.cxgrpbx2, QColor(0x8c, 0x97, 0x9e));
    // These three labels are rewritten by showIdentity and resetIdentity.
    ui.cxlblServoName = makeLabel(ui.cxgrpbx2, "cxlblServoName", QRect(8, 16, 185, 16), QStringLiteral("Servo :"));
    setStyleFont(ui.cxlblServoName, arialBold(12), Qt::white);
    ui.cxlblManuf = makeLabel(ui.cxgrpbx2, "cxlblManuf", QRect(8, 36, 185, 16), QStringLiteral("Production:"));
    ui.cxlblFirm = makeLabel(ui.cxgrpbx2, "cxlblFirm", QRect(8, 56, 185, 16), QStringLiteral("Version:"));

    ui.ckOLpro = settingBox(page, "ckOLpro", QRect(296, 208, 249, 17),
                            fullSetting("overload_protection.enabled"));
    ui.lbl8 = makeLabel(page, "lbl8", QRect(296, 232, 72, 20), QStringLiteral("Level 1: "));
    // Level indexes 0 to 2 stand for the labels Level 1 to 3; time steps by 0.2 and power by 0.1.
    // Only edtL1Time gets a font here, and applyStartupLook copies it to the other five.
    ui.edtL1Time = levelEdit(page, "edtL1Time", {368, 228}, 0, "seconds", 0.2, 1.5);
    ui.edtL1Time->setFont(arialBold(12));
    ui.edtL1PWM = levelEdit(page, "edtL1PWM", {464, 228}, 0, "power_percent", 0.1, 60);
    ui.lbl9 = makeLabel(page, "lbl9", QRect(296, 256, 72, 20), QStringLiteral("Level 2: "));
    ui.edtL2Time = levelEdit(page, "edtL2Time", {368, 252}, 1, "seconds", 0.2, 5);
    ui.edtL2PWM = levelEdit(page, "edtL2PWM", {464, 252}, 1, "power_percent", 0.1, 40);
    ui.lbl10 = makeLabel(page, "lbl10", QRect(296, 280, 72, 20), QStringLiteral("Level 3: "));
    ui.edtL3Time = levelEdit(page, "edtL3Time", {368, 276}, 2, "seconds", 0.2, 10.5);
    ui.edtL3PWM = levelEdit(page, "edtL3PWM", {464, 276}, 2, "power_percent", 0.1, 29);

    // Strong focus lets the keyboard reach this click area, which focusOrder places after the
    // servo page's level edits.
    ui.img8 = place(new ClickArea(page), "img8", QRect(448, 0, 161, 41));
    ui.img8->setCursor(Qt::PointingHandCursor);
    ui.img8->setFocusPolicy(Qt::StrongFocus);

    ui.cxlbl1 = makeLabel(page, "cxlbl1", QRect(184, 0, 150, 20), QStringLiteral("Basic Parameter"));
    setStyleFont(ui.cxlbl1, arialBold(15), Qt::white);
    // cxlbl1 is never shown: applyStartupLook uses it as the source of style and font for the
    // servo page's labels and boxes.
    ui.cxlbl1->hide();
}

void buildCompactPage(QStackedWidget& stack, ParamPageControls& ui)
{
    QWidget* page = ui.cxtbsht4 = makePage(&stack, "cxtbsht4");
    ui.img9 = place(new Picture({QStringLiteral(":/artwork/page.svg")}, Picture::Fit::Natural, page), "img9",
                    QRect(0, 0, 761, 353));
    const QFont font = arialBold(13);

    ui.lbl13 = makeLabel(page, "lbl13", QRect(64, 53, 160, 18), QStringLiteral("PWM Power:"));
    ui.rztr3 = settingSlider(page, "rztr3", QRect(224, 49, 153, 32), compactSetting("pwm_power_percent"), 100);
    ui.lbl12 = makeLabel(page, "lbl12", QRect(64, 88, 160, 18), QStringLiteral("ProPTL:"));
    ui.rztr2 = settingSlider(page, "rztr2", QRect(224, 80, 153, 25), compactSetting("protection_time_seconds"), 60);
    ui.ck1 = settingBox(page, "ck1", QRect(64, 136, 115, 17), compactSetting("inversion"));
    ui.cxgrpbx4 = place(new QGroupBox(QStringLiteral("Servo Information"), page), "cxgrpbx4",
                        QRect(64, 168, 185, 81));
    setTextColour(ui.cxgrpbx4, QColor(0x8c, 0x97, 0x9e));
    ui.cxgrpbx4->setStyleSheet(QLatin1String(kGroupBoxStyle));
    ui.cxlbl7 = makeLabel(ui.cxgrpbx4, "cxlbl7", QRect(8, 56, 169, 18), QStringLiteral("Vision:"));
    // Children of the page, laid over the group box at the same offsets as on the parameter page.
    ui.cxlbl5 = makeLabel(page, "cxlbl5", QRect(72, 184, 169, 18), QStringLiteral("Servo :"));
    // With the group box at (64, 168), the servo page's offsets (8, 16) and (8, 36) give (72, 184)
    // for cxlbl5 and (72, 204) here.
    ui.cxlbl6 = makeLabel(page, "cxlbl6", QRect(72, 204, 169, 18), QStringLiteral("Production:"));
    ui.cxlbl4 = makeLabel(page, "cxlbl4", QRect(176, 8, 150, 18), QStringLiteral("Basic Parameter"));
    ui.cxlbl4->hide();
    // The static_casts give the braced list one element type, QWidget*, which
    // std::initializer_list needs.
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
    // Left empty; showPage writes the note for the model that has no settings.
    ui.noSettingsNote = makeLabel(page, "noSettingsNote", QRect(64, 56, 540, 120), QString());
    ui.noSettingsNote->setWordWrap(true);
    ui.noSettingsNote->setFont(arialBold(15));
    setTextColour(ui.noSettingsNote, Qt::white);
}

// The name a screen reader says, the range it adds, and what the setting does to the servo in
// plain words, which a pointer resting on the control shows too.
void describe(QWidget* control, const SettingDescription& setting)
{
    control->setAccessibleName(setting.name());
    control->setAccessibleDescription(setting.describedRange());
    control->setToolTip(setting.tip());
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
    // Each control paired with its description key; the level keys match the ones levelEdit built
    // its ranges from.
    const std::pair<QWidget*, const char*> full[] = {
        {ui.rztrAngle, "travel"},
        {ui.rztrNeutral, "neutral"},
        {ui.rztrDamping, "damping"},
        {ui.rztrPWM, "pwm_power_percent"},
        {ui.rztrSensi, "sensitivity"},
        {ui.rztrPPM, "ppm_range"},
        {ui.ckSoftStart, "soft_start"},
        {ui.ckInv, "inversion"},
        {ui.ckNB, "narrow_band"},
        {ui.ckSSR, "sanwa_ssr"},
        {ui.cbbLostPPM, "lost_ppm"},
        {ui.ckOLpro, "overload_protection.enabled"},
        {ui.edtL1Time, "overload_protection.levels[0].seconds"},
        {ui.edtL1PWM, "overload_protection.levels[0].power_percent"},
        {ui.edtL2Time, "overload_protection.levels[1].seconds"},
        {ui.edtL2PWM, "overload_protection.levels[1].power_percent"},
        {ui.edtL3Time, "overload_protection.levels[2].seconds"},
        {ui.edtL3PWM, "overload_protection.levels[2].power_percent"},
    };
    for (const auto& [control, key] : full)
        describe(control, fullSetting(key));
    // The compact page's controls are looked up under family 855, so a key shared with the servo
    // page, such as inversion, takes that family's description.
    const std::pair<QWidget*, const char*> compact[] = {
        {ui.rztr3, "pwm_power_percent"}, {ui.rztr2, "protection_time_seconds"}, {ui.ck1, "inversion"}};
    for (const auto& [control, key] : compact)
        describe(control, compactSetting(key));
}

ParamPageControls buildPages(QStackedWidget& stack)
{
    ParamPageControls ui;
    // The order fixes the stack's page order: servo, compact, no settings. describePages runs last
    // because it reaches controls on every page.
    buildServoPage(stack, ui);
    buildCompactPage(stack, ui);
    buildNoSettingsPage(stack, ui);
    describePages(ui);
    stack.setCurrentWidget(ui.cxtbsht1);
    return ui;
}

// Only setting controls and their value labels go to the editor; the identity labels and the
// no-settings page stay with ParamPages.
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

// Members start in their declaration order, not this list's: ui_ must come before servo_ and
// compact_, which read it, and those before editor_, which copies them.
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
    // Every connection uses the servo page as its context object, so Qt drops them all when that
    // page is destroyed.
    QWidget* context = ui_.cxtbsht1;
    const std::pair<QSlider*, void (ParamEditor::*)()> sliders[] = {
        {ui_.rztrAngle, &ParamEditor::travelMoved}, {ui_.rztrNeutral, &ParamEditor::neutralMoved},
        {ui_.rztrDamping, &ParamEditor::dampingMoved}, {ui_.rztrPWM, &ParamEditor::pwmPowerMoved},
        {ui_.rztrSensi, &ParamEditor::sensitivityMoved}, {ui_.rztrPPM, &ParamEditor::ppmRangeMoved},
        {ui_.rztr2, &ParamEditor::protectionTimeMoved}, {ui_.rztr3, &ParamEditor::compactPwmPowerMoved},
    };
    // h holds the member pointer and each call goes through run; valueChanged fires on program
    // setValue calls too, so a show's slider changes reach these handlers as well.
    for (const auto& [slider, handler] : sliders)
        QObject::connect(slider, &QAbstractSlider::valueChanged, context,
                         [this, run, h = handler] { run([this, h] { (editor_.*h)(); }); });
    const std::pair<QCheckBox*, void (ParamEditor::*)()> boxes[] = {
        {ui_.ckNB, &ParamEditor::narrowBandClicked}, {ui_.ckSSR, &ParamEditor::ssrClicked},
        {ui_.ckOLpro, &ParamEditor::overloadClicked}};
    // toggled fires on setChecked as well as on clicks, which is why the range-box handlers check
    // showing_.
    for (const auto& [box, handler] : boxes)
        QObject::connect(box, &QAbstractButton::toggled, context,
                         [this, run, h = handler] { run([this, h] { (editor_.*h)(); }); });
    // With no edited callback, only the editor handlers are connected.
    if (!edited)
        return;
    // Connected after the handlers above, so that an edit is told once its rules have run.
    const auto tell = [this, run, edited] {
        // A show's changes are not edits. If run calls its argument at once, one click on the
        // narrow band box tells twice: its handler rescales the travel, whose valueChanged tells
        // first, then the box's own tell runs.
        if (!editor_.showing())
            run(edited);
    };
    for (QSlider* slider : {ui_.rztrAngle, ui_.rztrNeutral, ui_.rztrDamping, ui_.rztrPWM, ui_.rztrSensi, ui_.rztrPPM,
                            ui_.rztr2, ui_.rztr3})
        QObject::connect(slider, &QAbstractSlider::valueChanged, context, tell);
    // Soft start, inversion and the compact page's box have no editor handler; their changes are
    // only told.
    for (QCheckBox* box : {ui_.ckSoftStart, ui_.ckInv, ui_.ckNB, ui_.ckSSR, ui_.ckOLpro, ui_.ck1})
        QObject::connect(box, &QAbstractButton::toggled, context, tell);
    // The list tells through its index change, the value the editor keeps as lostPpm.
    QObject::connect(ui_.cbbLostPPM, &QComboBox::currentIndexChanged, context, tell);
    for (SpinEdit* edit : {ui_.edtL1Time, ui_.edtL1PWM, ui_.edtL2Time, ui_.edtL2PWM, ui_.edtL3Time, ui_.edtL3PWM})
        QObject::connect(edit, &SpinEdit::valueChanged, context, tell);
}

void ParamPages::applyStartupLook()
{
    // The labels lie on a transparent ground, so lbl2's colour is kept but not painted.
    copyStyleFont(ui_.cxlbl1, ui_.lbl2);
    // lbl2 first takes cxlbl1's look, then its own window colour on top of it.
    QPalette travel = ui_.lbl2->palette();
    travel.setColor(QPalette::Window, kTravelLabelColour);
    ui_.lbl2->setPalette(travel);
    for (QWidget* w : std::initializer_list<QWidget*>{ui_.lbl6, ui_.lbl3, ui_.lbl4, ui_.lbl5, ui_.ckOLpro, ui_.lbl8,
                                                      ui_.lbl9, ui_.lbl10, ui_.lbl7})
        copyStyleFont(ui_.cxlbl1, w);
    // The other five level edits take the font and palette of edtL1Time, the only one given a font
    // when built.
    for (SpinEdit* edit : {ui_.edtL2Time, ui_.edtL3Time, ui_.edtL1PWM, ui_.edtL2PWM, ui_.edtL3PWM}) {
        edit->setFont(ui_.edtL1Time->font());
        edit->setPalette(ui_.edtL1Time->palette());
    }
    for (QCheckBox* box : {ui_.ckSoftStart, ui_.ckInv, ui_.ckNB, ui_.ckSSR})
        copyStyleFont(ui_.cxlbl1, box);
    // The maker and version labels take the servo name label's white bold look.
    copyStyleFont(ui_.cxlblServoName, ui_.cxlblManuf);
    copyStyleFont(ui_.cxlblServoName, ui_.cxlblFirm);
}

QList<QWidget*> ParamPages::focusOrder() const
{
    // Keyboard order: the servo page's sliders and boxes, the hidden PPM slider among them, its
    // list and level edits, the click area, then the compact page's sliders and box.
    return {ui_.rztrAngle, ui_.rztrNeutral, ui_.rztrDamping, ui_.rztrPWM,  ui_.rztrSensi, ui_.ckSoftStart,
            ui_.ckInv,     ui_.ckNB,        ui_.ckSSR,       ui_.rztrPPM,  ui_.cbbLostPPM, ui_.ckOLpro,
            ui_.edtL1Time, ui_.edtL1PWM,    ui_.edtL2Time,   ui_.edtL2PWM, ui_.edtL3Time, ui_.edtL3PWM,
            ui_.img8,      ui_.rztr3,       ui_.rztr2,       ui_.ck1};
}

void ParamPages::showPageOf(Family family)
{
    // Any family other than Compact855 shows the servo page.
    stack_.setCurrentWidget(family == Family::Compact855 ? ui_.cxtbsht4 : ui_.cxtbsht1);
}

void ParamPages::showPage(const Page& page)
{
    // An uneditable page shows only the note; no values reach the editor.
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
    // Only the part for the given family is read from the controls; the other part, and both parts
    // for any other family, stay as a default Settings has them.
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
    // Each field may be absent; an absent one leaves its label as it was, so a partial identity
    // updates only what it carries.
    if (fields.version)
        (compact ? ui_.cxlbl7 : ui_.cxlblFirm)->setText(QStringLiteral("Version: ") + *fields.version);
    if (fields.name)
        (compact ? ui_.cxlbl5 : ui_.cxlblServoName)->setText(QStringLiteral("Servo: ") + *fields.name);
    if (fields.productionDate)
        (compact ? ui_.cxlbl6 : ui_.cxlblManuf)->setText(QStringLiteral("Production: ") + *fields.productionDate);
}

void ParamPages::resetIdentity()
{
    // All three fields present but empty, so every identity label of both panels is rewritten to
    // its bare prefix, such as "Servo: ".
    const IdentityFields empty{QString(), QString(), QString()};
    showIdentity(IdentityPanel::Full, empty);
    showIdentity(IdentityPanel::Compact, empty);
}
