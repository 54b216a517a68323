#include "editor/ParamEditor.h"

#include "editor/SpinEdit.h"
#include "params/SettingDescriptions.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>

#include <array>

namespace {

const settings::SettingDescription& fullSetting(const char* key)
{
    return settings::Described(Family::Full850, QLatin1String(key));
}

const settings::SettingDescription& compactSetting(const char* key)
{
    return settings::Described(Family::Compact855, QLatin1String(key));
}

QString ppmRangeText(const QString& range)
{
    return fullSetting("ppm_range").labelWith(range);
}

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

void ParamEditor::showFull(const ParamBlockBytes& block)
{
    const settings::FullSettings v = settings::ShowFull(block);
    s_.softStartBox->setChecked(v.softStart);

    // A box checked here may be unchecked again by its handler when the other box is already
    // checked; the earlier choice then stays while the label shows the block's range.
    if (v.narrowBand) {
        s_.narrowBandBox->setChecked(true);
        s_.ppmRangeSlider->hide();
        s_.ppmRangeLabel->setText(ppmRangeText(settings::NarrowBandRangeText()));
    } else if (v.sanwaSsr) {
        s_.ssrBox->setChecked(true);
        s_.ppmRangeSlider->hide();
        s_.ppmRangeLabel->setText(ppmRangeText(settings::SsrRangeText()));
    } else {
        s_.ssrBox->setChecked(false);
        s_.narrowBandBox->setChecked(false);
        s_.ppmRangeSlider->hide();
        s_.ppmRangeSlider->setValue(v.ppmRange);
    }

    s_.inversionBox->setChecked(v.inversion);

    s_.overloadBox->setChecked(v.overloadProtection);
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

    // The travel comes after the range boxes so that their rescaling cannot change it.
    s_.travelSlider->setValue(v.travel);
    s_.neutralSlider->setValue(v.neutral);
    s_.sensitivitySlider->setValue(v.sensitivity);
    s_.pwmPowerSlider->setValue(v.pwmCode);
    s_.dampingSlider->setValue(v.damping);
}

void ParamEditor::storeFull(ParamBlockBytes& block) const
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
    settings::StoreFull(v, block);
}

void ParamEditor::showCompact(const ParamBlockBytes& block)
{
    const settings::CompactSettings v = settings::ShowCompact(block);
    c_.inversionBox->setChecked(v.inversion);
    c_.pwmPowerSlider->setValue(v.pwmCode);
    c_.protectionTimeSlider->setValue(v.protectionCode);
}

void ParamEditor::storeCompact(ParamBlockBytes& block) const
{
    settings::StoreCompact({c_.pwmPowerSlider->value(), c_.protectionTimeSlider->value(), c_.inversionBox->isChecked()}, block);
}

void ParamEditor::ppmRangeMoved()
{
    s_.ppmRangeLabel->setText(fullSetting("ppm_range").label(s_.ppmRangeSlider->value()));
    s_.ppmRangeSlider->hide();
}

void ParamEditor::travelMoved()
{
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
    // Unchecking runs this handler once more; that run finds SANWA SSR checked and stops too.
    if (s_.ssrBox->isChecked()) {
        s_.narrowBandBox->setChecked(false);
        return;
    }
    if (s_.narrowBandBox->isChecked()) {
        s_.ppmRangeSlider->hide();
        s_.ssrBox->setEnabled(false);
        s_.ppmRangeLabel->setText(ppmRangeText(settings::NarrowBandRangeText()));
        s_.travelSlider->setValue(s_.travelSlider->value() / 2);
    } else {
        s_.ppmRangeSlider->hide();
        s_.ssrBox->setEnabled(true);
        ppmRangeMoved();
        s_.travelSlider->setValue(s_.travelSlider->value() * 2);
    }
}

void ParamEditor::ssrClicked()
{
    if (s_.narrowBandBox->isChecked()) {
        s_.ssrBox->setChecked(false);
        return;
    }
    if (s_.ssrBox->isChecked()) {
        s_.narrowBandBox->setEnabled(false);
        s_.ppmRangeSlider->hide();
        s_.ppmRangeLabel->setText(ppmRangeText(settings::SsrRangeText()));
        s_.travelSlider->setValue(SsrNarrowTravel(s_.travelSlider->value()));
    } else {
        s_.narrowBandBox->setEnabled(true);
        s_.ppmRangeSlider->hide();
        ppmRangeMoved();
        s_.travelSlider->setValue(SsrWidenTravel(s_.travelSlider->value()));
    }
}

void ParamEditor::overloadClicked()
{
    setOverloadEditsEnabled(s_.overloadBox->isChecked());
}

void ParamEditor::setOverloadEditsEnabled(bool enabled)
{
    for (SpinEdit* edit : {s_.level1PowerEdit, s_.level1TimeEdit, s_.level2PowerEdit, s_.level2TimeEdit, s_.level3PowerEdit, s_.level3TimeEdit})
        edit->setEnabled(enabled);
}
