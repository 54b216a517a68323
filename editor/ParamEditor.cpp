#include "editor/ParamEditor.h"

#include "editor/SpinEdit.h"
#include "params/Settings.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLocale>

#include <array>

namespace {

// The text of a slider position, or nothing for a position without one.
template <std::size_t N> QString textAt(const std::array<QString, N>& texts, int position)
{
    if (position < 0 || position >= static_cast<int>(N))
        return {};
    return texts[static_cast<std::size_t>(position)];
}

QString ppmRangeLabel(const QString& range)
{
    return QStringLiteral("PPM Range: ") + range;
}

QString pwmPowerLabel(int code)
{
    return QStringLiteral("PWM Power: ") + QLocale().toString(settings::PwmPowerPercent(code), 'f', 1)
        + QStringLiteral(" %");
}

std::array<SpinEdit*, 3> levelPowerEdits(const ServoPageControls& s)
{
    return {s.edtL1PWM, s.edtL2PWM, s.edtL3PWM};
}

std::array<SpinEdit*, 3> levelTimeEdits(const ServoPageControls& s)
{
    return {s.edtL1Time, s.edtL2Time, s.edtL3Time};
}

} // namespace

ParamEditor::ParamEditor(const ServoPageControls& servo, const CompactPageControls& compact)
    : s_(servo)
    , c_(compact)
{
}

void ParamEditor::ShowServoParams(const ParamBlockBytes& block)
{
    const settings::FullSettings v = settings::ShowFull(block);
    s_.ckSoftStart->setChecked(v.softStart);

    // A box checked here may be unchecked again by its handler when the other box is already
    // checked; the earlier choice then stays while the label shows the block's range.
    if (v.narrowBand) {
        s_.ckNB->setChecked(true);
        s_.rztrPPM->hide();
        s_.lbl1->setText(ppmRangeLabel(settings::NarrowBandRangeText()));
    } else if (v.sanwaSsr) {
        s_.ckSSR->setChecked(true);
        s_.rztrPPM->hide();
        s_.lbl1->setText(ppmRangeLabel(settings::SsrRangeText()));
    } else {
        s_.ckSSR->setChecked(false);
        s_.ckNB->setChecked(false);
        s_.rztrPPM->hide();
        s_.rztrPPM->setValue(v.ppmRange);
    }

    s_.ckInv->setChecked(v.inversion);

    s_.ckOLpro->setChecked(v.overloadProtection);
    setOverloadEditsEnabled(v.overloadProtection);
    if (v.overloadProtection) {
        const auto power = levelPowerEdits(s_);
        const auto time = levelTimeEdits(s_);
        for (std::size_t i = 0; i < v.levels.size(); ++i) {
            power[i]->setValue(v.levels[i].powerPercent);
            time[i]->setValue(v.levels[i].seconds);
        }
    }

    s_.cbbLostPPM->setCurrentIndex(v.lostPpm);

    // The travel comes after the range boxes so that their rescaling cannot change it.
    s_.rztrAngle->setValue(v.travel);
    s_.rztrNeutral->setValue(v.neutral);
    s_.rztrSensi->setValue(v.sensitivity);
    s_.rztrPWM->setValue(v.pwmCode);
    s_.rztrDamping->setValue(v.damping);
}

void ParamEditor::StoreServoParams(ParamBlockBytes& block) const
{
    settings::FullSettings v;
    v.softStart = s_.ckSoftStart->isChecked();
    v.narrowBand = s_.ckNB->isChecked();
    v.sanwaSsr = s_.ckSSR->isChecked();
    v.ppmRange = s_.rztrPPM->value();
    v.travel = s_.rztrAngle->value();
    v.inversion = s_.ckInv->isChecked();
    v.overloadProtection = s_.ckOLpro->isChecked();
    const auto power = levelPowerEdits(s_);
    const auto time = levelTimeEdits(s_);
    for (std::size_t i = 0; i < v.levels.size(); ++i)
        v.levels[i] = {time[i]->value(), power[i]->value()};
    v.lostPpm = s_.cbbLostPPM->currentIndex();
    v.neutral = s_.rztrNeutral->value();
    v.sensitivity = s_.rztrSensi->value();
    v.pwmCode = s_.rztrPWM->value();
    v.damping = s_.rztrDamping->value();
    settings::StoreFull(v, block);
}

void ParamEditor::ShowCompactParams(const ParamBlockBytes& block)
{
    const settings::CompactSettings v = settings::ShowCompact(block);
    c_.ck1->setChecked(v.inversion);
    c_.rztr3->setValue(v.pwmCode);
    c_.rztr2->setValue(v.protectionCode);
}

void ParamEditor::StoreCompactParams(ParamBlockBytes& block) const
{
    settings::StoreCompact({c_.rztr3->value(), c_.rztr2->value(), c_.ck1->isChecked()}, block);
}

void ParamEditor::rztrPPMChange()
{
    s_.lbl1->setText(ppmRangeLabel(textAt(settings::PpmRangeTexts(), s_.rztrPPM->value())));
    s_.rztrPPM->hide();
}

void ParamEditor::rztrAngleChange()
{
    s_.lbl2->setText(QStringLiteral("Travel Range: ") + QString::number(s_.rztrAngle->value()));
}

void ParamEditor::rztrNeutralChange()
{
    s_.lbl6->setText(QStringLiteral("Servo Neutral: ") + QString::number(s_.rztrNeutral->value()));
}

void ParamEditor::rztrPWMChange()
{
    s_.lbl3->setText(pwmPowerLabel(s_.rztrPWM->value()));
}

void ParamEditor::rztrDampingChange()
{
    s_.lbl4->setText(QStringLiteral("Damping Factor: ") + QString::number(s_.rztrDamping->value()));
}

void ParamEditor::rztrSensiChange()
{
    s_.lbl5->setText(QStringLiteral("Sensitivity: ") + textAt(settings::SensitivityTexts(), s_.rztrSensi->value()));
}

void ParamEditor::rztr2Change()
{
    c_.lbl12->setText(QStringLiteral("ProPTL: ") + QLocale().toString(settings::ProtectionSeconds(c_.rztr2->value()), 'f', 1)
                      + QStringLiteral(" s"));
}

void ParamEditor::rztr3Change()
{
    c_.lbl13->setText(pwmPowerLabel(c_.rztr3->value()));
}

void ParamEditor::ckNBClick()
{
    // Unchecking runs this handler once more; that run finds SANWA SSR checked and stops too.
    if (s_.ckSSR->isChecked()) {
        s_.ckNB->setChecked(false);
        return;
    }
    if (s_.ckNB->isChecked()) {
        s_.rztrPPM->hide();
        s_.ckSSR->setEnabled(false);
        s_.lbl1->setText(ppmRangeLabel(settings::NarrowBandRangeText()));
        s_.rztrAngle->setValue(s_.rztrAngle->value() / 2);
    } else {
        s_.rztrPPM->hide();
        s_.ckSSR->setEnabled(true);
        rztrPPMChange();
        s_.rztrAngle->setValue(s_.rztrAngle->value() * 2);
    }
}

void ParamEditor::ckSSRClick()
{
    if (s_.ckNB->isChecked()) {
        s_.ckSSR->setChecked(false);
        return;
    }
    if (s_.ckSSR->isChecked()) {
        s_.ckNB->setEnabled(false);
        s_.rztrPPM->hide();
        s_.lbl1->setText(ppmRangeLabel(settings::SsrRangeText()));
        s_.rztrAngle->setValue(SsrNarrowTravel(s_.rztrAngle->value()));
    } else {
        s_.ckNB->setEnabled(true);
        s_.rztrPPM->hide();
        rztrPPMChange();
        s_.rztrAngle->setValue(SsrWidenTravel(s_.rztrAngle->value()));
    }
}

void ParamEditor::ckOLproClick()
{
    setOverloadEditsEnabled(s_.ckOLpro->isChecked());
}

void ParamEditor::setOverloadEditsEnabled(bool enabled)
{
    for (SpinEdit* edit : {s_.edtL1PWM, s_.edtL1Time, s_.edtL2PWM, s_.edtL2Time, s_.edtL3PWM, s_.edtL3Time})
        edit->setEnabled(enabled);
}
