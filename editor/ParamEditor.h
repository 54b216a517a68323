#pragma once

#include "params/ParamBlock.h"

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLabel;
class SpinEdit;

// The controls of the family-850 parameter page that the editor reads and writes.
struct ServoPageControls {
    QAbstractSlider* rztrAngle = nullptr;
    QAbstractSlider* rztrNeutral = nullptr;
    QAbstractSlider* rztrDamping = nullptr;
    QAbstractSlider* rztrPWM = nullptr;
    QAbstractSlider* rztrSensi = nullptr;
    QAbstractSlider* rztrPPM = nullptr;
    QAbstractButton* ckSoftStart = nullptr;
    QAbstractButton* ckInv = nullptr;
    QAbstractButton* ckNB = nullptr;
    QAbstractButton* ckSSR = nullptr;
    QAbstractButton* ckOLpro = nullptr;
    QComboBox* cbbLostPPM = nullptr;
    SpinEdit* edtL1PWM = nullptr;
    SpinEdit* edtL1Time = nullptr;
    SpinEdit* edtL2PWM = nullptr;
    SpinEdit* edtL2Time = nullptr;
    SpinEdit* edtL3PWM = nullptr;
    SpinEdit* edtL3Time = nullptr;
    QLabel* lbl1 = nullptr; // PPM range
    QLabel* lbl2 = nullptr; // travel range
    QLabel* lbl3 = nullptr; // PWM power
    QLabel* lbl4 = nullptr; // damping
    QLabel* lbl5 = nullptr; // sensitivity
    QLabel* lbl6 = nullptr; // neutral
};

// The controls of the family-855 compact page.
struct CompactPageControls {
    QAbstractSlider* rztr3 = nullptr; // PWM power
    QAbstractSlider* rztr2 = nullptr; // protection time
    QAbstractButton* ck1 = nullptr;   // inversion
    QLabel* lbl13 = nullptr;
    QLabel* lbl12 = nullptr;
};

// Moves the settings model's values (params/Settings) between a block and the page controls, and
// keeps the slider labels and the narrow-band / SANWA SSR / overload rules. It does not connect any signal: the window binds
// each control's change to the matching handler here, so that program changes run them too.
class ParamEditor {
public:
    ParamEditor(const ServoPageControls& servo, const CompactPageControls& compact);

    void ShowServoParams(const ParamBlockBytes& block);
    void StoreServoParams(ParamBlockBytes& block) const;
    void ShowCompactParams(const ParamBlockBytes& block);
    void StoreCompactParams(ParamBlockBytes& block) const;

    void rztrPPMChange();
    void rztrAngleChange();
    void rztrNeutralChange();
    void rztrPWMChange();
    void rztrDampingChange();
    void rztrSensiChange();
    void rztr2Change();
    void rztr3Change();
    void ckNBClick();
    void ckSSRClick();
    void ckOLproClick();

private:
    void setOverloadEditsEnabled(bool enabled);

    ServoPageControls s_;
    CompactPageControls c_;
};
