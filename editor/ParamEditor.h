#pragma once

#include "params/Settings.h"

#include <optional>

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

// Moves the settings model's values (params/Settings) between the page model and the page
// controls, and keeps the slider labels and the narrow-band / SANWA SSR / overload rules. It does
// not connect any signal: the window binds each control's change to the matching handler here, so
// that program changes run them too.
class ParamEditor {
public:
    ParamEditor(const ServoPageControls& servo, const CompactPageControls& compact);

    // Sets every control of the page from the values, both receiver boxes included, and every
    // label of the page to its value. Handlers run meanwhile, but the range rules do not act on
    // the boxes, nor is the show an edit (see showing()).
    void showFull(const settings::FullSettings& values);
    settings::FullSettings full() const;
    void showCompact(const settings::CompactSettings& values);
    settings::CompactSettings compact() const;
    // A show is under way: control changes are the program's, not the user's edits.
    bool showing() const { return showing_; }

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
    // Sets the travel as a range box's rule rescales it.
    void rescaleTravel(int travel);
    // Back to the travel before the box was checked when the slider still shows what the check
    // made of it; else the rule's rescaling.
    void restoreTravel(int (*widen)(int));

    ServoPageControls s_;
    CompactPageControls c_;
    bool showing_ = false;
    // A range box's check rescaled the travel from `before` to `after`; forgotten when the travel
    // moves otherwise.
    struct Rescaled {
        int before;
        int after;
    };
    std::optional<Rescaled> rescaled_;
    bool rescaling_ = false;
};
