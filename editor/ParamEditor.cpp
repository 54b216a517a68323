#include "editor/ParamEditor.h"

#include "editor/SpinEdit.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLocale>

#include <array>

namespace {

const QString kNarrowBandText = QStringLiteral("PPM Range: 450~1050 us");
const QString kSsrText = QStringLiteral("PPM Range: 130~470 us");

// Texts of a slider position, or nothing for a position without one.
template <std::size_t N> QString textAt(const std::array<const char*, N>& texts, int position)
{
    if (position < 0 || position >= static_cast<int>(N))
        return {};
    return QString::fromLatin1(texts[static_cast<std::size_t>(position)]);
}

QString pwmPercentText(int position)
{
    return QStringLiteral("PWM Power: ") + QLocale().toString(position * 100.0 / 255.0, 'f', 1)
        + QStringLiteral(" %");
}
} // namespace

ParamEditor::ParamEditor(const ServoPageControls& servo, const CompactPageControls& compact)
    : s_(servo)
    , c_(compact)
{
}

void ParamEditor::ShowServoParams(const ParamBlockBytes& block)
{
    s_.ckSoftStart->setChecked(FlagSet(block, blk::kFlagSoftStart));

    // A box checked here may be unchecked again by its handler when the other box is already
    // checked; the earlier choice then stays while the label shows the block's range.
    if (FlagSet(block, blk::kFlagNarrowBand)) {
        s_.ckNB->setChecked(true);
        s_.rztrPPM->hide();
        s_.lbl1->setText(kNarrowBandText);
    } else if (FlagSet(block, blk::kFlagSsr)) {
        s_.ckSSR->setChecked(true);
        s_.rztrPPM->hide();
        s_.lbl1->setText(kSsrText);
    } else {
        s_.ckSSR->setChecked(false);
        s_.ckNB->setChecked(false);
        s_.rztrPPM->hide();
        s_.rztrPPM->setValue(PpmRangePosition(GetWord(block, blk::kUpperLimit)));
    }

    s_.ckInv->setChecked(FlagSet(block, blk::kFlagInversion));

    if (FlagSet(block, blk::kFlagOverload)) {
        s_.ckOLpro->setChecked(true);
        setOverloadEditsEnabled(true);
        const std::array<SpinEdit*, 3> pwm{s_.edtL1PWM, s_.edtL2PWM, s_.edtL3PWM};
        const std::array<SpinEdit*, 3> time{s_.edtL1Time, s_.edtL2Time, s_.edtL3Time};
        for (std::size_t i = 0; i < pwm.size(); ++i) {
            pwm[i]->setValue(PwmCodeToPercent(block[blk::kOverloadPwm[i]]));
            time[i]->setValue(TimeCodeToSeconds(block[blk::kOverloadTime[i]]));
        }
    } else {
        s_.ckOLpro->setChecked(false);
        setOverloadEditsEnabled(false);
    }

    int lostPpm = 0;
    if (FlagSet(block, blk::kFlagLostPpmHigh))
        lostPpm = FlagSet(block, blk::kFlagLostPpmLow) ? 2 : 1;
    s_.cbbLostPPM->setCurrentIndex(lostPpm);

    // The travel comes after the range boxes so that their rescaling cannot change it.
    s_.rztrAngle->setValue(block[blk::kTravel]);
    s_.rztrNeutral->setValue(block[blk::kNeutral] - 128);

    const int sensitivity = block[blk::kSensitivity];
    s_.rztrSensi->setValue(sensitivity < 0x20 ? 0 : sensitivity < 0x30 ? 1 : sensitivity < 0x40 ? 2 : 3);

    DriveSets = LoadDriveSets(block);
    const DriveSet& shown = DriveSets[(block[blk::kSelector] & blk::kSelectorDriveSet1) != 0 ? 1 : 0];
    s_.rztrPWM->setValue(shown.pwm);
    s_.rztrDamping->setValue(shown.damping);
}

void ParamEditor::StoreServoParams(ParamBlockBytes& block)
{
    SetFlag(block, blk::kFlagSoftStart, s_.ckSoftStart->isChecked());

    // Only the chosen preset's bit is set; the other one is left as the block had it.
    if (s_.ckNB->isChecked()) {
        SetFlag(block, blk::kFlagNarrowBand, true);
        PutPulseRange(block, kNarrowBandRange);
    } else if (s_.ckSSR->isChecked()) {
        SetFlag(block, blk::kFlagSsr, true);
        PutPulseRange(block, kSsrRange);
    } else {
        SetFlag(block, blk::kFlagNarrowBand, false);
        SetFlag(block, blk::kFlagSsr, false);
        const int position = s_.rztrPPM->value();
        PutPulseRange(block, kPpmRangePresets[position == 0 ? 0 : position == 1 ? 1 : 2]);
    }
    const auto travel = static_cast<std::uint8_t>(s_.rztrAngle->value());
    block[blk::kTravel] = travel;
    block[blk::kTravelCopy] = travel;

    PutInversion(block, s_.ckInv->isChecked());

    if (s_.ckOLpro->isChecked()) {
        SetFlag(block, blk::kFlagOverload, true);
        const std::array<const SpinEdit*, 3> pwm{s_.edtL1PWM, s_.edtL2PWM, s_.edtL3PWM};
        const std::array<const SpinEdit*, 3> time{s_.edtL1Time, s_.edtL2Time, s_.edtL3Time};
        for (std::size_t i = 0; i < pwm.size(); ++i) {
            block[blk::kOverloadPwm[i]] = PercentToPwmCode(pwm[i]->value());
            block[blk::kOverloadTime[i]] = SecondsToTimeCode(time[i]->value());
        }
    } else {
        SetFlag(block, blk::kFlagOverload, false);
    }

    const int lostPpm = s_.cbbLostPPM->currentIndex();
    SetFlag(block, blk::kFlagLostPpmHigh, lostPpm != 0);
    SetFlag(block, blk::kFlagLostPpmLow, lostPpm != 0 && lostPpm != 1);

    block[blk::kNeutral] = static_cast<std::uint8_t>(s_.rztrNeutral->value() + 128);
    block[blk::kSensitivity] = static_cast<std::uint8_t>((s_.rztrSensi->value() + 1) * 16);

    DriveSets = LoadDriveSets(block);
    const auto pwm = static_cast<std::uint8_t>(s_.rztrPWM->value());
    DriveSets[0].pwm = pwm;
    DriveSets[1].pwm = pwm;
    DriveSets[2].pwm = pwm;
    DriveSets[3].pwm = static_cast<std::uint8_t>(DriveSets[1].pwm - blk::kDriveSet3PwmDrop);
    for (DriveSet& set : DriveSets)
        set.damping = s_.rztrDamping->value();
    PutDriveSetPwmAndDamping(block, DriveSets);
}

void ParamEditor::ShowCompactParams(const ParamBlockBytes& block)
{
    c_.ck1->setChecked(FlagSet(block, blk::kFlagInversion));
    c_.rztr3->setValue(block[blk::kCompactPwm]);
    c_.rztr2->setValue(block[blk::kCompactProtectionTime]);
}

void ParamEditor::StoreCompactParams(ParamBlockBytes& block)
{
    PutInversion(block, c_.ck1->isChecked());
    block[blk::kCompactPwm] = static_cast<std::uint8_t>(c_.rztr3->value());
    block[blk::kCompactProtectionTime] = static_cast<std::uint8_t>(c_.rztr2->value());
}

void ParamEditor::rztrPPMChange()
{
    static constexpr std::array<const char*, 4> kRanges{"500~2500 us", "900~2100 us", "1100~1900 us",
                                                        "500~2500 us"};
    s_.lbl1->setText(QStringLiteral("PPM Range: ") + textAt(kRanges, s_.rztrPPM->value()));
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
    s_.lbl3->setText(pwmPercentText(s_.rztrPWM->value()));
}

void ParamEditor::rztrDampingChange()
{
    s_.lbl4->setText(QStringLiteral("Damping Factor: ") + QString::number(s_.rztrDamping->value()));
}

void ParamEditor::rztrSensiChange()
{
    static constexpr std::array<const char*, 4> kLevels{"Ultra High", "High", "Midium", "Low"};
    s_.lbl5->setText(QStringLiteral("Sensitivity: ") + textAt(kLevels, s_.rztrSensi->value()));
}

void ParamEditor::rztr2Change()
{
    c_.lbl12->setText(QStringLiteral("ProPTL: ") + QLocale().toString(c_.rztr2->value() * 0.1, 'f', 1)
                      + QStringLiteral(" s"));
}

void ParamEditor::rztr3Change()
{
    c_.lbl13->setText(pwmPercentText(c_.rztr3->value()));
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
        s_.lbl1->setText(kNarrowBandText);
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
        s_.lbl1->setText(kSsrText);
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
