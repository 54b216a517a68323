#pragma once

#include "common/Family.h"
#include "editor/ParamEditor.h"
#include "session/IdentityFields.h"
#include "session/Page.h"

#include <QList>

#include <functional>

class ClickArea;
class Picture;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSlider;
class QStackedWidget;
class QWidget;

// The controls of the parameter page (family 850) and the compact page (family 855), by their
// object names.
struct ParamPageControls {
    // Parameter page.
    QWidget* cxtbsht1 = nullptr;
    Picture* img4 = nullptr;
    QLabel* lbl2 = nullptr;
    QSlider* rztrAngle = nullptr;
    QLabel* lbl6 = nullptr;
    QSlider* rztrNeutral = nullptr;
    QLabel* lbl4 = nullptr;
    QSlider* rztrDamping = nullptr;
    QLabel* lbl3 = nullptr;
    QSlider* rztrPWM = nullptr;
    QLabel* lbl5 = nullptr;
    QSlider* rztrSensi = nullptr;
    QCheckBox* ckSoftStart = nullptr;
    QCheckBox* ckInv = nullptr;
    QCheckBox* ckNB = nullptr;
    QCheckBox* ckSSR = nullptr;
    QLabel* lbl1 = nullptr;
    QSlider* rztrPPM = nullptr;
    QLabel* lbl7 = nullptr;
    QComboBox* cbbLostPPM = nullptr;
    QGroupBox* cxgrpbx2 = nullptr;
    QLabel* cxlblServoName = nullptr;
    QLabel* cxlblManuf = nullptr;
    QLabel* cxlblFirm = nullptr;
    QCheckBox* ckOLpro = nullptr;
    QLabel* lbl8 = nullptr;
    SpinEdit* edtL1Time = nullptr;
    SpinEdit* edtL1PWM = nullptr;
    QLabel* lbl9 = nullptr;
    SpinEdit* edtL2Time = nullptr;
    SpinEdit* edtL2PWM = nullptr;
    QLabel* lbl10 = nullptr;
    SpinEdit* edtL3Time = nullptr;
    SpinEdit* edtL3PWM = nullptr;
    ClickArea* img8 = nullptr; // the support badge
    QLabel* cxlbl1 = nullptr;

    // Compact page.
    QWidget* cxtbsht4 = nullptr;
    Picture* img9 = nullptr;
    QLabel* lbl13 = nullptr;
    QSlider* rztr3 = nullptr;
    QLabel* lbl12 = nullptr;
    QSlider* rztr2 = nullptr;
    QCheckBox* ck1 = nullptr;
    QGroupBox* cxgrpbx4 = nullptr;
    QLabel* cxlbl7 = nullptr;
    QLabel* cxlbl5 = nullptr;
    QLabel* cxlbl6 = nullptr;
    QLabel* cxlbl4 = nullptr;

    // Shown instead of both pages for a servo whose settings cannot be edited here.
    QWidget* noSettingsPage = nullptr;
    QLabel* noSettingsNote = nullptr;
};

// Builds the two settings pages into a stack, with their ranges, initial values and look, and an
// editor bound to them: every slider's valueChanged and every rule box's toggled runs the matching
// editor handler through `run`, so that program changes run them too; then every change of a
// setting's control that no show made runs `edited`, through `run` too. The window and the
// editor's tests build the pages through this one class.
class ParamPages {
public:
    using Runner = std::function<void(const std::function<void()>& handler)>;

    ParamPages(QStackedWidget& stack, Runner run, std::function<void()> edited = {});

    const ParamPageControls& controls() const { return ui_; }
    const ServoPageControls& servoControls() const { return servo_; }
    const CompactPageControls& compactControls() const { return compact_; }
    ParamEditor& editor() { return editor_; }

    // The fonts and colours that start-up copies from one control to others.
    void applyStartupLook();

    // The focusable controls of both pages in reading order: each column from top to bottom, the
    // support badge last. Tab skips those hidden or disabled.
    QList<QWidget*> focusOrder() const;

    // The page of a family: the compact page for family 855, else the parameter page.
    void showPageOf(Family family);
    // Shows the page model: its values on the page of its family, or the note that the servo's
    // settings cannot be edited here.
    void showPage(const Page& page);
    // The values the controls of a family's page hold.
    settings::Settings values(Family family) const;
    void showIdentity(IdentityPanel panel, const IdentityFields& fields);
    // Every identity label back to its caption, with its trailing blank.
    void resetIdentity();

private:
    void bind(const Runner& run, const std::function<void()>& edited);

    QStackedWidget& stack_;
    ParamPageControls ui_;
    ServoPageControls servo_;
    CompactPageControls compact_;
    ParamEditor editor_;
};
