#pragma once

#include "params/ParamBlock.h"

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLabel;
class SpinEdit;

// The controls of the family-850 parameter page that the editor reads and writes.
struct ServoPageControls {
    QAbstractSlider* travelSlider = nullptr;
    QAbstractSlider* neutralSlider = nullptr;
    QAbstractSlider* dampingSlider = nullptr;
    QAbstractSlider* pwmPowerSlider = nullptr;
    QAbstractSlider* sensitivitySlider = nullptr;
    QAbstractSlider* ppmRangeSlider = nullptr;
    QAbstractButton* softStartBox = nullptr;
    QAbstractButton* inversionBox = nullptr;
    QAbstractButton* narrowBandBox = nullptr;
    QAbstractButton* ssrBox = nullptr;
    QAbstractButton* overloadBox = nullptr;
    QComboBox* lostPpmList = nullptr;
    SpinEdit* level1PowerEdit = nullptr;
    SpinEdit* level1TimeEdit = nullptr;
    SpinEdit* level2PowerEdit = nullptr;
    SpinEdit* level2TimeEdit = nullptr;
    SpinEdit* level3PowerEdit = nullptr;
    SpinEdit* level3TimeEdit = nullptr;
    QLabel* ppmRangeLabel = nullptr;
    QLabel* travelLabel = nullptr;
    QLabel* pwmPowerLabel = nullptr;
    QLabel* dampingLabel = nullptr;
    QLabel* sensitivityLabel = nullptr;
    QLabel* neutralLabel = nullptr;
};

// The controls of the family-855 compact page.
struct CompactPageControls {
    QAbstractSlider* pwmPowerSlider = nullptr;
    QAbstractSlider* protectionTimeSlider = nullptr;
    QAbstractButton* inversionBox = nullptr;
    QLabel* pwmPowerLabel = nullptr;
    QLabel* protectionTimeLabel = nullptr;
};

// Moves the settings model's values (params/Settings) between a block and the page controls, and
// keeps the slider labels and the narrow-band / SANWA SSR / overload rules. It does not connect
// any signal: the window binds each control's change to the matching handler here, so that
// program changes run them too.
class ParamEditor {
public:
    ParamEditor(const ServoPageControls& servo, const CompactPageControls& compact);

    void showFull(const ParamBlockBytes& block);
    void storeFull(ParamBlockBytes& block) const;
    void showCompact(const ParamBlockBytes& block);
    void storeCompact(ParamBlockBytes& block) const;

    void ppmRangeMoved();
    void travelMoved();
    void neutralMoved();
    void pwmPowerMoved();
    void dampingMoved();
    void sensitivityMoved();
    void protectionTimeMoved();
    void compactPwmPowerMoved();
    void narrowBandClicked();
    void ssrClicked();
    void overloadClicked();

private:
    void setOverloadEditsEnabled(bool enabled);

    ServoPageControls s_;
    CompactPageControls c_;
};
