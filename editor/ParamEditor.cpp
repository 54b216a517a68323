/*
 * Copies settings values into the page controls and back, and keeps the slider labels and the
 * narrow-band and SANWA SSR rules in step. A show (showFull, showCompact) sets the controls with
 * showing_ raised, then refreshes each label; full() and compact() read the controls straight
 * back. Checking a range box disables the other box, writes a fixed range text and rescales the
 * travel through rescaleTravel, which remembers the travel before. Unchecking goes through
 * restoreTravel, which returns to that travel while the slider still shows the rescaled one.
 */
#include "editor/ParamEditor.h"

#include "editor/SpinEdit.h"
#include "params/SettingDescriptions.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>

#include <array>

namespace {

// Looks a key up among the family-850 descriptions, whose label() and labelWith() build the texts
// the value labels show.
const settings::SettingDescription& fullSetting(const char* key)
{
    return settings::Described(Family::Full850, QLatin1String(key));
}

const settings::SettingDescription& compactSetting(const char* key)
{
    return settings::Described(Family::Compact855, QLatin1String(key));
}

// The PPM range label with a fixed range text in place of a slider position, used while a range
// box is checked.
QString ppmRangeText(const QString& range)
{
    return fullSetting("ppm_range").labelWith(range);
}

// Index 0 is level 1, so index i pairs with the values' levels[i].
std::array<SpinEdit*, 3> levelPowerEdits(const ServoPageControls& s)
{
    return {s.level1PowerEdit, s.level2PowerEdit, s.level3PowerEdit};
}

std::array<SpinEdit*, 3> levelTimeEdits(const ServoPageControls& s)
{
    return {s.level1TimeEdit, s.level2TimeEdit, s.level3TimeEdit};
}

} // namespace

ParamEditor::ParamEditor(const ServoPageControls& servo, const CompactPageControls& compact)
    : s_(servo)
    , c_(compact)
{
}

void ParamEditor::showFull(const settings::FullSettings& v)
{
    // While raised, narrowBandClicked and ssrClicked return at once, so the boxes set below
    // neither disable each other nor rescale the travel.
    showing_ = true;
    s_.softStartBox->setChecked(v.softStart);

    // Both boxes as the values have them; the enabled states as the range rules leave them.
    s_.narrowBandBox->setChecked(v.narrowBand);
    s_.ssrBox->setChecked(v.sanwaSsr);
    // Each box is disabled while the other is checked; with both unchecked, both stay enabled.
    s_.narrowBandBox->setEnabled(!v.sanwaSsr);
    s_.ssrBox->setEnabled(!v.narrowBand);
    s_.ppmRangeSlider->setValue(v.ppmRange);
    s_.ppmRangeSlider->hide();

    s_.inversionBox->setChecked(v.inversion);

    s_.overloadBox->setChecked(v.overloadProtection);
    // Level values are written only when protection is on; with it off, the disabled edits keep
    // what they held, and full() reads those back.
    setOverloadEditsEnabled(v.overloadProtection);
    if (v.overloadProtection) {
        const auto power = levelPowerEdits(s_);
        const auto time = levelTimeEdits(s_);
        for (std::size_t i = 0; i < v.levels.size(); ++i) {
            power[i]->setValue(v.levels[i].powerPercent);
            time[i]->setValue(v.levels[i].seconds);
        }
    }

    s_.lostPpmList->setCurrentIndex(v.lostPpm);
    s_.travelSlider->setValue(v.travel);
    s_.neutralSlider->setValue(v.neutral);
    s_.sensitivitySlider->setValue(v.sensitivity);
    s_.pwmPowerSlider->setValue(v.pwmCode);
    s_.dampingSlider->setValue(v.damping);
    // Whatever the travel slider did above, freshly shown values leave no box-made rescaling to
    // undo.
    showing_ = false;
    rescaled_.reset();

    // Every label shows its value, also where a slider kept its position.
    ppmRangeMoved();
    // ppmRangeMoved just wrote the slider's text; a checked range box puts its fixed text over it,
    // as a click on that box would.
    if (v.narrowBand)
        s_.ppmRangeLabel->setText(ppmRangeText(settings::NarrowBandRangeText()));
    else if (v.sanwaSsr)
        s_.ppmRangeLabel->setText(ppmRangeText(settings::SsrRangeText()));
    travelMoved();
    neutralMoved();
    sensitivityMoved();
    pwmPowerMoved();
    dampingMoved();
}

settings::FullSettings ParamEditor::full() const
{
    settings::FullSettings v;
    v.softStart = s_.softStartBox->isChecked();
    v.narrowBand = s_.narrowBandBox->isChecked();
    v.sanwaSsr = s_.ssrBox->isChecked();
    v.ppmRange = s_.ppmRangeSlider->value();
    v.travel = s_.travelSlider->value();
    v.inversion = s_.inversionBox->isChecked();
    v.overloadProtection = s_.overloadBox->isChecked();
    const auto power = levelPowerEdits(s_);
    const auto time = levelTimeEdits(s_);
    for (std::size_t i = 0; i < v.levels.size(); ++i)
        v.levels[i] = {time[i]->value(), power[i]->value()};
    v.lostPpm = s_.lostPpmList->currentIndex();
    v.neutral = s_.neutralSlider->value();
    v.sensitivity = s_.sensitivitySlider->value();
    v.pwmCode = s_.pwmPowerSlider->value();
    v.damping = s_.dampingSlider->value();
    return v;
}

void ParamEditor::showCompact(const settings::CompactSettings& v)
{
    showing_ = true;
    c_.inversionBox->setChecked(v.inversion);
    c_.pwmPowerSlider->setValue(v.pwmCode);
    c_.protectionTimeSlider->setValue(v.protectionCode);
    showing_ = false;
    compactPwmPowerMoved();
    protectionTimeMoved();
}

settings::CompactSettings ParamEditor::compact() const
{
    return {c_.pwmPowerSlider->value(), c_.protectionTimeSlider->value(), c_.inversionBox->isChecked()};
}

void ParamEditor::ppmRangeMoved()
{
    s_.ppmRangeLabel->setText(fullSetting("ppm_range").label(s_.ppmRangeSlider->value()));
    s_.ppmRangeSlider->hide();
}

void ParamEditor::travelMoved()
{
    // A travel move made outside rescaleTravel and restoreTravel forgets the remembered travel, so
    // a later uncheck rescales rather than jumping back.
    if (!rescaling_)
        rescaled_.reset();
    s_.travelLabel->setText(fullSetting("travel").label(s_.travelSlider->value()));
}

void ParamEditor::neutralMoved()
{
    s_.neutralLabel->setText(fullSetting("neutral").label(s_.neutralSlider->value()));
}

void ParamEditor::pwmPowerMoved()
{
    s_.pwmPowerLabel->setText(fullSetting("pwm_power_percent").label(s_.pwmPowerSlider->value()));
}

void ParamEditor::dampingMoved()
{
    s_.dampingLabel->setText(fullSetting("damping").label(s_.dampingSlider->value()));
}

void ParamEditor::sensitivityMoved()
{
    s_.sensitivityLabel->setText(fullSetting("sensitivity").label(s_.sensitivitySlider->value()));
}

void ParamEditor::protectionTimeMoved()
{
    c_.protectionTimeLabel->setText(compactSetting("protection_time_seconds").label(c_.protectionTimeSlider->value()));
}

void ParamEditor::compactPwmPowerMoved()
{
    c_.pwmPowerLabel->setText(compactSetting("pwm_power_percent").label(c_.pwmPowerSlider->value()));
}

void ParamEditor::narrowBandClicked()
{
    if (showing_)
        return;
    // Unchecking runs this handler once more; that run finds SANWA SSR checked and stops too.
    if (s_.ssrBox->isChecked()) {
        s_.narrowBandBox->setChecked(false);
        return;
    }
    if (s_.narrowBandBox->isChecked()) {
        s_.ppmRangeSlider->hide();
        s_.ssrBox->setEnabled(false);
        s_.ppmRangeLabel->setText(ppmRangeText(settings::NarrowBandRangeText()));
        // Integer halving: a travel of 101 becomes 50, and rescaleTravel keeps 101 for the
        // uncheck.
        rescaleTravel(s_.travelSlider->value() / 2);
    } else {
        s_.ppmRangeSlider->hide();
        s_.ssrBox->setEnabled(true);
        ppmRangeMoved();
        // If the slider still reads 50 it goes back to 101; if the user moved it to 40 meanwhile,
        // rescaled_ was cleared and it doubles to 80.
        restoreTravel([](int travel) { return travel * 2; });
    }
}

void ParamEditor::ssrClicked()
{
    if (showing_)
        return;
    if (s_.narrowBandBox->isChecked()) {
        // As in narrowBandClicked, setChecked(false) toggles the box again, and that run also
        // finds narrow band checked and returns.
        s_.ssrBox->setChecked(false);
        return;
    }
    if (s_.ssrBox->isChecked()) {
        s_.narrowBandBox->setEnabled(false);
        s_.ppmRangeSlider->hide();
        s_.ppmRangeLabel->setText(ppmRangeText(settings::SsrRangeText()));
        rescaleTravel(SsrNarrowTravel(s_.travelSlider->value()));
    } else {
        s_.narrowBandBox->setEnabled(true);
        s_.ppmRangeSlider->hide();
        ppmRangeMoved();
        restoreTravel(SsrWidenTravel);
    }
}

void ParamEditor::rescaleTravel(int travel)
{
    // `after` is read back from the slider rather than taken from `travel`, since the slider
    // clamps to its range and restoreTravel compares with what it really shows.
    const int before = s_.travelSlider->value();
    rescaling_ = true;
    s_.travelSlider->setValue(travel);
    rescaling_ = false;
    rescaled_ = Rescaled{before, s_.travelSlider->value()};
}

void ParamEditor::restoreTravel(int (*widen)(int))
{
    const int travel = s_.travelSlider->value();
    // `before` comes back only while the slider still shows `after`; otherwise `widen` is applied
    // to the current travel.
    const int restored = rescaled_ && rescaled_->after == travel ? rescaled_->before : widen(travel);
    rescaling_ = true;
    s_.travelSlider->setValue(restored);
    rescaling_ = false;
    rescaled_.reset();
}

void ParamEditor::overloadClicked()
{
    setOverloadEditsEnabled(s_.overloadBox->isChecked());
}

void ParamEditor::setOverloadEditsEnabled(bool enabled)
{
    // All six level edits follow the protection box together.
    for (SpinEdit* edit : {s_.level1PowerEdit, s_.level1TimeEdit, s_.level2PowerEdit, s_.level2TimeEdit, s_.level3PowerEdit, s_.level3TimeEdit})
        edit->setEnabled(enabled);
}
