/*
 * Checks the editor in both directions through EditorPages: slider and box changes against the
 * labels and other controls they update, showFull and showCompact of a block against the controls,
 * and StoreFull and StoreCompact of the editor's values against the bytes written. Stores go into
 * patternBlock copies, and expectOnlyChanged checks that bytes a store does not own keep their
 * values. consistentBlock holds each owned field in the form a store writes, so a show followed by
 * a store must give it back byte for byte.
 */
#include "editor/SpinEdit.h"
#include "tests/params/BlockPattern.h"
#include "tests/editor/EditorFixture.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace {

// A family-850 block whose every field is one the editor itself would write, so that a show
// followed by a store must give it back byte for byte.
ParamBlockBytes consistentBlock()
{
    // The pattern supplies the bytes the editor never writes; each field below is set to the value
    // a store would write for it.
    ParamBlockBytes b = patternBlock();
    // Preset 1 of the pulse ranges, so the show picks slider position 1 and the store writes the
    // same limits.
    PutPulseRange(b, kPpmRangePresets[1]);
    // Travel and its copy agree, since a store writes the same value to both.
    b[blk::kTravel] = b[blk::kTravelCopy] = 120;
    // Byte 138 shows as neutral +10, since the show maps 128 to 0.
    b[blk::kNeutral] = 128 + 10;
    // 0x30 shows as sensitivity position 2, which StoreFlagsAndScalars stores back as 0x30.
    b[blk::kSensitivity] = 0x30;
    // Narrow band and SSR are left clear so the range comes from the limits; inversion and its
    // toggle are set together, which a store leaves as they are while inversion stays on.
    b[blk::kFlags] = blk::kFlagOverload | blk::kFlagLostPpmHigh | blk::kFlagSoftStart | blk::kFlagInversion
        | blk::kFlagInversionToggle;
    // With the drive-set-1 bit of the selector clear, the page shows drive set 0.
    b[blk::kSelector] &= static_cast<std::uint8_t>(~blk::kSelectorDriveSet1);
    // Every set gets PWM 200 and damping 300, since a store writes the one damping value to all of
    // them.
    for (const blk::DriveSetOffsets& at : blk::kDriveSets) {
        b[at.pwm] = 200;
        PutWord(b, at.damping, 300);
    }
    // Set 3 holds 20 less, 180, which is what a store writes there for a PWM of 200 (255 gives 235
    // in StorePwmAndDampingInAllDriveSets).
    b[blk::kDriveSets[3].pwm] = 180;
    // The same codes the overload edits start with (startCodes in StoreOverloadProtection), so
    // showing and storing leaves them unchanged.
    const std::uint8_t overload[] = {153, 14, 102, 49, 73, 102};
    // Power and time alternate, level by level.
    for (int i = 0; i < 3; ++i) {
        b[blk::kOverloadPwm[i]] = overload[2 * i];
        b[blk::kOverloadTime[i]] = overload[2 * i + 1];
    }
    return b;
}

// Bytes a store of the parameter page may write, besides the flag byte.
const std::set<int> kServoStoreBytes{0,  1,  2,  3,  4,  5,  6,  10, 11, 12, 15, 17, 18,
                                     19, 39, 40, 41, 42, 43, 44, 53, 54, 55, 56, 57, 58};

// Compares each byte outside allowed and names its offset on failure; bytes in allowed may differ
// or not.
void expectOnlyChanged(const ParamBlockBytes& before, const ParamBlockBytes& after,
                       const std::set<int>& allowed)
{
    for (int i = 0; i < kParamBlockSize; ++i) {
        if (!allowed.contains(i)) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
}

TEST(ParamEditor, StartLabels)
{
    // The fixture ran the six servo-page handlers, so those labels show start values (PWM 39.2 %
    // is slider 100 of 255); the compact labels were never updated and keep their bare text.
    EditorPages p;
    const std::pair<QLabel*, const char*> cases[] = {
        {p.s.ppmRangeLabel, "PPM Range: 500~2500 us"},
        {p.s.travelLabel, "Travel Range: 22"},
        {p.s.pwmPowerLabel, "PWM Power: 39.2 %"},
        {p.s.dampingLabel, "Damping Factor: 50"},
        {p.s.sensitivityLabel, "Sensitivity: High"},
        {p.s.neutralLabel, "Servo Neutral: 0"},
        {p.c.pwmPowerLabel, "PWM Power:"},
        {p.c.protectionTimeLabel, "ProPTL:"},
    };
    for (const auto& [label, text] : cases)
        EXPECT_EQ(label->text(), QString::fromLatin1(text));
    // Hidden from the start, yet its position still drives the range label, as SliderLabels shows.
    EXPECT_TRUE(p.s.ppmRangeSlider->isHidden());
}

TEST(ParamEditor, SliderLabels)
{
    EditorPages p;
    struct Case {
        QAbstractSlider* slider;
        int value;
        QLabel* label;
        const char* text;
    };
    // Travel 0 is clamped to the slider's minimum of 1; PWM labels show value/255 as a percentage
    // with one decimal (153 gives 60.0, 101 gives 39.6); protection time shows value/10 seconds
    // (59 gives 5.9).
    const Case cases[] = {
        {p.s.travelSlider, 255, p.s.travelLabel, "Travel Range: 255"},
        {p.s.travelSlider, 0, p.s.travelLabel, "Travel Range: 1"},
        {p.s.neutralSlider, -127, p.s.neutralLabel, "Servo Neutral: -127"},
        {p.s.neutralSlider, 127, p.s.neutralLabel, "Servo Neutral: 127"},
        {p.s.dampingSlider, 600, p.s.dampingLabel, "Damping Factor: 600"},
        {p.s.pwmPowerSlider, 255, p.s.pwmPowerLabel, "PWM Power: 100.0 %"},
        {p.s.pwmPowerSlider, 153, p.s.pwmPowerLabel, "PWM Power: 60.0 %"},
        {p.s.pwmPowerSlider, 101, p.s.pwmPowerLabel, "PWM Power: 39.6 %"},
        {p.s.sensitivitySlider, 0, p.s.sensitivityLabel, "Sensitivity: Ultra High"},
        {p.s.sensitivitySlider, 2, p.s.sensitivityLabel, "Sensitivity: Midium"},
        {p.s.sensitivitySlider, 3, p.s.sensitivityLabel, "Sensitivity: Low"},
        {p.s.sensitivitySlider, 1, p.s.sensitivityLabel, "Sensitivity: High"},
        {p.s.ppmRangeSlider, 1, p.s.ppmRangeLabel, "PPM Range: 900~2100 us"},
        {p.s.ppmRangeSlider, 2, p.s.ppmRangeLabel, "PPM Range: 1100~1900 us"},
        {p.s.ppmRangeSlider, 0, p.s.ppmRangeLabel, "PPM Range: 500~2500 us"},
        {p.c.pwmPowerSlider, 255, p.c.pwmPowerLabel, "PWM Power: 100.0 %"},
        {p.c.pwmPowerSlider, 100, p.c.pwmPowerLabel, "PWM Power: 39.2 %"},
        {p.c.protectionTimeSlider, 59, p.c.protectionTimeLabel, "ProPTL: 5.9 s"},
        {p.c.protectionTimeSlider, 60, p.c.protectionTimeLabel, "ProPTL: 6.0 s"},
        {p.c.protectionTimeSlider, 255, p.c.protectionTimeLabel, "ProPTL: 25.5 s"},
        {p.c.protectionTimeSlider, 0, p.c.protectionTimeLabel, "ProPTL: 0.0 s"},
    };
    // The cases share one set of pages, so each value is set from wherever the previous case left
    // that slider.
    for (const Case& c : cases) {
        c.slider->setValue(c.value);
        EXPECT_EQ(c.label->text(), QString::fromLatin1(c.text));
    }
    EXPECT_TRUE(p.s.ppmRangeSlider->isHidden());

    // A position the slider already has (also after clamping) runs no handler.
    p.s.travelLabel->clear();
    // After the cases the travel slider sits at 1 (the 0 was clamped), so setting 1 again, or -5,
    // which clamps to 1, emits no change and the cleared label stays empty.
    p.s.travelSlider->setValue(1);
    p.s.travelSlider->setValue(-5);
    EXPECT_EQ(p.s.travelLabel->text(), QString());
}

TEST(ParamEditor, LabelsAndEditsFollowTheLocale)
{
    EditorPages p;
    // German uses a decimal comma; the texts are captured while it is the default, and the C
    // locale set by the test main comes back before any check, so the tests that follow start from
    // it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    p.s.pwmPowerSlider->setValue(101);
    p.c.protectionTimeSlider->setValue(61);
    // Code 73 is 28.6 % (73/255), shown here as 28,6 %.
    p.s.level1PowerEdit->setValue(PwmCodeToPercent(73));
    const QString pwm = p.s.pwmPowerLabel->text();
    const QString time = p.c.protectionTimeLabel->text();
    const QString edit = p.s.level1PowerEdit->text();
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(pwm, QStringLiteral("PWM Power: 39,6 %"));
    EXPECT_EQ(time, QStringLiteral("ProPTL: 6,1 s"));
    EXPECT_EQ(edit, QStringLiteral("28,6 %"));
}

// Narrow band and SANWA SSR: exclusive, with the travel rescaled on every change; clearing a box
// gives back the travel it rescaled when the slider did not move in between.
TEST(ParamEditor, NarrowBandAndSsrRules)
{
    // Move steps set the travel slider directly; box steps check or clear a box; the same checks
    // follow every step.
    enum Box { NB, SSR, Move };
    struct Step {
        Box box;
        bool check;       // Move: unused
        int travel;       // travel afterwards; Move: the travel the slider is moved to
        const char* lbl1; // range label afterwards
    };
    struct Case {
        int travel;
        std::vector<Step> steps;
    };
    // Range labels for narrow band, for SSR, and for neither box with the slider at preset 0.
    const char* nb = "PPM Range: 450~1050 us";
    const char* ssr = "PPM Range: 130~470 us";
    const char* free = "PPM Range: 500~2500 us";
    // Checking SSR rescales 100 to 40; narrow band takes 7 to 3 and 255 to 127 and leaves 1 at 1;
    // clearing straight after gives back the exact start travel. Once the slider has moved,
    // clearing rescales the current travel the other way: 60 under narrow band becomes 120, and 40
    // under SSR becomes 98 rather than the 100 it came from.
    const Case cases[] = {
        {100, {{SSR, true, 40, ssr}, {SSR, false, 100, free}}},
        {247, {{SSR, true, 99, ssr}, {SSR, false, 247, free}}},
        {255, {{SSR, true, 103, ssr}, {SSR, false, 255, free}}},
        {1, {{NB, true, 1, nb}, {NB, false, 1, free}}},
        {7, {{NB, true, 3, nb}, {NB, false, 7, free}}},
        {255, {{NB, true, 127, nb}, {NB, false, 255, free}}},
        // A travel moved in between, even back to where it was, is rescaled by the rule.
        {100, {{SSR, true, 40, ssr}, {Move, false, 41, ssr}, {SSR, false, 101, free}}},
        {100, {{SSR, true, 40, ssr}, {Move, false, 41, ssr}, {Move, false, 40, ssr}, {SSR, false, 98, free}}},
        {100, {{NB, true, 50, nb}, {Move, false, 60, nb}, {NB, false, 120, free}}},
        // The program checks the other box while one is checked: the handler undoes it.
        {100, {{SSR, true, 40, ssr}, {NB, true, 40, ssr}, {SSR, false, 100, free}}},
        {100, {{NB, true, 50, nb}, {SSR, true, 50, nb}, {NB, false, 100, free}}},
    };
    for (const Case& c : cases) {
        EditorPages p;
        // A fresh fixture per case, set to its own travel, so no box state carries over between
        // cases.
        p.s.travelSlider->setValue(c.travel);
        for (const Step& step : c.steps) {
            if (step.box == Move)
                p.s.travelSlider->setValue(step.travel);
            else
                (step.box == NB ? p.s.narrowBandBox : p.s.ssrBox)->setChecked(step.check);
            SCOPED_TRACE(testing::Message()
                         << "from travel " << c.travel << ", box " << step.box << " -> " << step.check);
            EXPECT_EQ(p.s.travelSlider->value(), step.travel);
            EXPECT_EQ(p.s.ppmRangeLabel->text(), QString::fromLatin1(step.lbl1));
            // After every step at most one box is checked, and a checked box disables the other.
            EXPECT_FALSE(p.s.narrowBandBox->isChecked() && p.s.ssrBox->isChecked());
            EXPECT_EQ(p.s.narrowBandBox->isEnabled(), !p.s.ssrBox->isChecked());
            EXPECT_EQ(p.s.ssrBox->isEnabled(), !p.s.narrowBandBox->isChecked());
            EXPECT_TRUE(p.s.ppmRangeSlider->isHidden());
        }
    }
}

TEST(ParamEditor, ShowPulseRange)
{
    enum Prior { None, NB, SSR };
    struct Case {
        Prior prior; // box checked before the show
        std::uint8_t flags;
        std::uint16_t upper;
        bool nbChecked, ssrChecked;
        const char* lbl1;
        int ppmPosition; // -1: not looked at
    };
    // With both flags set, narrow band wins. With neither, the upper-limit word picks a preset:
    // the cases put the switch between 15006 and 15007 and between 12280 and 12281.
    const Case cases[] = {
        {None, blk::kFlagNarrowBand, 0, true, false, "PPM Range: 450~1050 us", -1},
        {None, blk::kFlagSsr, 0, false, true, "PPM Range: 130~470 us", -1},
        {None, blk::kFlagNarrowBand | blk::kFlagSsr, 0, true, false, "PPM Range: 450~1050 us", -1},
        // Both boxes follow the block, whatever was checked before.
        {SSR, blk::kFlagNarrowBand, 0, true, false, "PPM Range: 450~1050 us", -1},
        {NB, blk::kFlagSsr, 0, false, true, "PPM Range: 130~470 us", -1},
        {NB, blk::kFlagNarrowBand, 0, true, false, "PPM Range: 450~1050 us", -1},
        {SSR, blk::kFlagSsr, 0, false, true, "PPM Range: 130~470 us", -1},
        {SSR, blk::kFlagNarrowBand | blk::kFlagSsr, 0, true, false, "PPM Range: 450~1050 us", -1},
        {NB, 0, 12862, false, false, "PPM Range: 900~2100 us", 1},
        {SSR, 0, 15312, false, false, "PPM Range: 500~2500 us", 0},
        {None, 0, 15006, false, false, "PPM Range: 900~2100 us", 1},
        {None, 0, 15007, false, false, "PPM Range: 500~2500 us", 0},
        {None, 0, 12280, false, false, "PPM Range: 1100~1900 us", 2},
        {None, 0, 12281, false, false, "PPM Range: 900~2100 us", 1},
    };
    for (const Case& c : cases) {
        EditorPages p;
        // A box checked beforehand rescales the fixture's travel, and the show has to overwrite
        // that.
        if (c.prior != None)
            (c.prior == NB ? p.s.narrowBandBox : p.s.ssrBox)->setChecked(true);
        ParamBlockBytes block = consistentBlock();
        block[blk::kFlags] = c.flags;
        PutWord(block, blk::kUpperLimit, c.upper);
        // The show must put exactly this travel on the slider even when it checks a box, unlike a
        // click on a box, which rescales.
        block[blk::kTravel] = 100;
        p.editor.showFull(settings::ShowFull(block));

        SCOPED_TRACE(testing::Message()
                     << "prior " << c.prior << ", flags " << int(c.flags) << ", upper " << c.upper);
        EXPECT_EQ(p.s.narrowBandBox->isChecked(), c.nbChecked);
        EXPECT_EQ(p.s.ssrBox->isChecked(), c.ssrChecked);
        EXPECT_EQ(p.s.narrowBandBox->isEnabled(), !c.ssrChecked);
        EXPECT_EQ(p.s.ssrBox->isEnabled(), !c.nbChecked);
        EXPECT_EQ(p.s.ppmRangeLabel->text(), QString::fromLatin1(c.lbl1));
        // Only the cases with neither flag set check the slider position.
        if (c.ppmPosition >= 0) {
            EXPECT_EQ(p.s.ppmRangeSlider->value(), c.ppmPosition);
        }
        EXPECT_TRUE(p.s.ppmRangeSlider->isHidden());
        EXPECT_EQ(p.s.travelSlider->value(), 100); // byte 4, never a rescaled travel
        EXPECT_EQ(p.s.travelLabel->text(), QStringLiteral("Travel Range: 100"));
    }
}

TEST(ParamEditor, ShowFields)
{
    struct Case {
        int offset;
        std::uint8_t value;
        std::function<int(const EditorPages&)> shown;
        int expected;
    };
    // Each lambda returns, as an int, the control state that shows the field under test.
    const auto travel = [](const EditorPages& p) { return p.s.travelSlider->value(); };
    const auto neutral = [](const EditorPages& p) { return p.s.neutralSlider->value(); };
    const auto sensi = [](const EditorPages& p) { return p.s.sensitivitySlider->value(); };
    const auto lost = [](const EditorPages& p) { return p.s.lostPpmList->currentIndex(); };
    const auto soft = [](const EditorPages& p) { return int(p.s.softStartBox->isChecked()); };
    const auto inv = [](const EditorPages& p) { return int(p.s.inversionBox->isChecked()); };
    const auto pwm = [](const EditorPages& p) { return p.s.pwmPowerSlider->value(); };
    const auto damping = [](const EditorPages& p) { return p.s.dampingSlider->value(); };
    // Travel 0 shows as 1; neutral shows as the byte minus 128, with 0 stopping at -127;
    // sensitivity 0x15 and below give 0, 0x20 gives 1, 0x3F gives 2 and 0x45 gives 3; lost PPM
    // gives item 0 for 0x00 and 0x20, 1 for 0x40 and 2 for 0x60; soft start is bit 0x10 and
    // inversion bit 0x02.
    const Case cases[] = {
        {blk::kTravel, 0, travel, 1},
        {blk::kTravel, 255, travel, 255},
        {blk::kNeutral, 0, neutral, -127},
        {blk::kNeutral, 128, neutral, 0},
        {blk::kNeutral, 255, neutral, 127},
        {blk::kSensitivity, 0x00, sensi, 0},
        {blk::kSensitivity, 0x15, sensi, 0},
        {blk::kSensitivity, 0x20, sensi, 1},
        {blk::kSensitivity, 0x3F, sensi, 2},
        {blk::kSensitivity, 0x45, sensi, 3},
        {blk::kFlags, 0x00, lost, 0},
        {blk::kFlags, 0x20, lost, 0},
        {blk::kFlags, 0x40, lost, 1},
        {blk::kFlags, 0x60, lost, 2},
        {blk::kFlags, 0x10, soft, 1},
        {blk::kFlags, 0xEF, soft, 0},
        {blk::kFlags, 0x02, inv, 1},
        {blk::kFlags, 0xFD, inv, 0},
        // The selector picks the drive set shown; out-of-range values stop at the slider's end.
        {blk::kSelector, 0x00, pwm, 200},
        {blk::kSelector, 0xBF, damping, 300},
        {blk::kDriveSets[0].pwm, 50, pwm, 100},
        {blk::kDriveSets[0].damping, 0x03, damping, 600},
        {blk::kSelector, 0x40, pwm, 210},
        {blk::kSelector, 0x40, damping, 450},
    };
    for (const Case& c : cases) {
        EditorPages p;
        ParamBlockBytes block = consistentBlock();
        // Set 1 gets 210 and 450, unlike the 200 and 300 of the others, so a case can tell which
        // set is shown: selector 0x40 shows set 1, while 0x00 and 0xBF show set 0.
        block[blk::kDriveSets[1].pwm] = 210;
        PutWord(block, blk::kDriveSets[1].damping, 450);
        // Only the byte under test differs from the consistent block. A damping high byte of 0x03
        // turns 300 (0x012C) into 0x032C, 812, which stops at the slider's 600, and a PWM of 50
        // stops at 100.
        block[c.offset] = c.value;
        p.editor.showFull(settings::ShowFull(block));
        EXPECT_EQ(c.shown(p), c.expected) << "byte " << c.offset << " = " << int(c.value);
    }
}

TEST(ParamEditor, ShowOverloadProtection)
{
    EditorPages p;
    const std::array<SpinEdit*, 6> edits{p.s.level1PowerEdit,  p.s.level1TimeEdit, p.s.level2PowerEdit,
                                         p.s.level2TimeEdit, p.s.level3PowerEdit,  p.s.level3TimeEdit};
    ParamBlockBytes block = consistentBlock();
    // Power shows as code/255 (73 is 28.6 %), time as code times 0.102 s (9 is 0.918, shown as
    // 0.9; 255 is 26.01, shown as 26.0).
    const std::uint8_t codes[] = {255, 0, 73, 9, 100, 255};
    for (int i = 0; i < 6; ++i)
        block[53 + i] = codes[i];
    p.editor.showFull(settings::ShowFull(block));
    EXPECT_TRUE(p.s.overloadBox->isChecked());
    const char* texts[] = {"100.0 %", "0.0 S", "28.6 %", "0.9 S", "39.2 %", "26.0 S"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(edits[i]->isEnabled());
        EXPECT_EQ(edits[i]->text(), QString::fromLatin1(texts[i]));
    }
    // The edit holds the exact value, not the rounded text.
    EXPECT_DOUBLE_EQ(p.s.level2TimeEdit->value(), 9 * 0.102);

    // Protection off: the edits are disabled and keep what they showed.
    block.fill(0);
    p.editor.showFull(settings::ShowFull(block));
    EXPECT_FALSE(p.s.overloadBox->isChecked());
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(edits[i]->isEnabled());
        EXPECT_EQ(edits[i]->text(), QString::fromLatin1(texts[i]));
    }
    // Checking the box enables all six edits without another show.
    p.s.overloadBox->setChecked(true);
    for (SpinEdit* edit : edits)
        EXPECT_TRUE(edit->isEnabled());
}

TEST(ParamEditor, ShowThenStoreKeepsTheBlock)
{
    EditorPages p;
    const ParamBlockBytes untouched = consistentBlock();
    // Every owned field is already in the form the editor writes, so the store must rewrite each
    // byte with its own value.
    p.editor.showFull(settings::ShowFull(untouched));
    ParamBlockBytes block = untouched;
    settings::StoreFull(p.editor.full(), block);
    EXPECT_EQ(block, untouched);

    // A block the editor would write differently keeps every byte it does not own.
    ParamBlockBytes odd = patternBlock();
    // patternBlock's fields need not be in the editor's form, so owned bytes may change, but no
    // byte outside kServoStoreBytes and the flag byte may.
    p.editor.showFull(settings::ShowFull(odd));
    ParamBlockBytes stored = odd;
    settings::StoreFull(p.editor.full(), stored);
    std::set<int> owned = kServoStoreBytes;
    owned.insert(blk::kFlags);
    expectOnlyChanged(odd, stored, owned);
}

TEST(ParamEditor, StorePulseRange)
{
    enum Choice { PPM0, PPM1, PPM2, NB, SSR };
    struct Case {
        Choice choice;
        std::uint8_t flagsBefore, flagsAfter;
        PulseRange range;
    };
    // In these cases SSR is bit 0x04 and narrow band bit 0x08; a PPM preset clears both and writes
    // its own limits.
    const Case cases[] = {
        {SSR, 0x08, 0x04, kSsrRange}, // the other bit is cleared: both would read as narrow band
        {SSR, 0x00, 0x04, kSsrRange},
        {NB, 0x04, 0x08, kNarrowBandRange},
        {NB, 0x0C, 0x08, kNarrowBandRange},
        {NB, 0x00, 0x08, kNarrowBandRange},
        {PPM0, 0x0C, 0x00, kPpmRangePresets[0]},
        {PPM1, 0x08, 0x00, kPpmRangePresets[1]},
        {PPM2, 0x04, 0x00, kPpmRangePresets[2]},
    };
    for (const Case& c : cases) {
        EditorPages p;
        switch (c.choice) {
        case NB:
            p.s.narrowBandBox->setChecked(true);
            break;
        case SSR:
            p.s.ssrBox->setChecked(true);
            break;
        default:
            // The three presets sit at slider positions 0 to 2, in enum order from PPM0.
            p.s.ppmRangeSlider->setValue(c.choice - PPM0);
        }
        // The travel goes to both travel bytes, whichever range is chosen.
        p.s.travelSlider->setValue(37);
        ParamBlockBytes block = patternBlock();
        block[blk::kFlags] = c.flagsBefore;
        settings::StoreFull(p.editor.full(), block);
        // Only bits 0x0C are compared; the rest of the flag byte belongs to other fields.
        EXPECT_EQ(block[blk::kFlags] & 0x0C, c.flagsAfter) << c.choice;
        EXPECT_EQ(GetWord(block, blk::kUpperLimit), c.range.upper) << c.choice;
        EXPECT_EQ(GetWord(block, blk::kLowerLimit), c.range.lower) << c.choice;
        EXPECT_EQ(block[blk::kTravel], 37);
        EXPECT_EQ(block[blk::kTravelCopy], 37);
    }
}

TEST(ParamEditor, StoreFlagsAndScalars)
{
    // One set of pages for all cases; each case sets every control it checks.
    EditorPages p;
    struct Case {
        int lostItem, neutral, sensi;
        bool softStart;
        std::uint8_t lostBits, neutralByte, sensiByte;
    };
    // Lost-PPM items 0, 1 and 2 write 0x00, 0x40 and 0x60 into bits 0x60; neutral is stored as
    // value plus 128 (-127 gives 1); sensitivity position n is stored as (n + 1) * 16, from 0x10
    // to 0x40.
    const Case cases[] = {
        {0, -127, 0, true, 0x00, 1, 0x10},
        {1, 0, 1, false, 0x40, 128, 0x20},
        {2, 127, 2, true, 0x60, 255, 0x30},
        {0, 5, 3, false, 0x00, 133, 0x40},
    };
    for (const Case& c : cases) {
        p.s.lostPpmList->setCurrentIndex(c.lostItem);
        p.s.neutralSlider->setValue(c.neutral);
        p.s.sensitivitySlider->setValue(c.sensi);
        p.s.softStartBox->setChecked(c.softStart);
        // Two starting flag bytes, all clear and 0x7F, so the store has to both set and clear the
        // bits it owns.
        for (const std::uint8_t before : {std::uint8_t{0x00}, std::uint8_t{0x7F}}) {
            ParamBlockBytes block = patternBlock();
            block[blk::kFlags] = before;
            settings::StoreFull(p.editor.full(), block);
            EXPECT_EQ(block[blk::kFlags] & 0x60, c.lostBits) << c.lostItem;
            EXPECT_EQ((block[blk::kFlags] & blk::kFlagSoftStart) != 0, c.softStart);
            EXPECT_EQ(block[blk::kNeutral], c.neutralByte);
            EXPECT_EQ(block[blk::kSensitivity], c.sensiByte);
        }
    }
}

TEST(ParamEditor, StoreInversionFlipsTheToggleOnce)
{
    EditorPages p;
    // The toggle bit 0x01 flips only when a store changes the inversion bit 0x02: here 0x00 with
    // the box checked becomes 0x03.
    ParamBlockBytes block = patternBlock();
    block[blk::kFlags] = 0x00;
    p.s.inversionBox->setChecked(true);
    settings::StoreFull(p.editor.full(), block);
    EXPECT_EQ(block[blk::kFlags] & 0x03, 0x03);
    // The block is already inverted, so a second store flips nothing.
    settings::StoreFull(p.editor.full(), block);
    EXPECT_EQ(block[blk::kFlags] & 0x03, 0x03);

    // On and off between two stores: nothing changes.
    p.s.inversionBox->setChecked(false);
    p.s.inversionBox->setChecked(true);
    settings::StoreFull(p.editor.full(), block);
    EXPECT_EQ(block[blk::kFlags] & 0x03, 0x03);

    // Turning inversion off clears 0x02 and flips the toggle back, giving 0x00.
    p.s.inversionBox->setChecked(false);
    settings::StoreFull(p.editor.full(), block);
    EXPECT_EQ(block[blk::kFlags] & 0x03, 0x00);
}

TEST(ParamEditor, StoreOverloadProtection)
{
    EditorPages p;
    // Protection off: the flag is cleared and the six bytes stay.
    ParamBlockBytes block = patternBlock();
    // 0xFF includes the overload flag, which a store with the box unchecked must clear.
    block[blk::kFlags] = 0xFF;
    const ParamBlockBytes before = block;
    settings::StoreFull(p.editor.full(), block);
    EXPECT_EQ(block[blk::kFlags] & blk::kFlagOverload, 0);
    for (int i = 53; i <= 58; ++i)
        EXPECT_EQ(block[i], before[i]) << i;

    // On: the edits' values as codes (their start values, then typed-in looking values).
    p.s.overloadBox->setChecked(true);
    // With the box on, the edits' start values are written as codes.
    settings::StoreFull(p.editor.full(), block);
    EXPECT_NE(block[blk::kFlags] & blk::kFlagOverload, 0);
    const std::uint8_t startCodes[] = {153, 14, 102, 49, 73, 102};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(block[53 + i], startCodes[i]) << 53 + i;

    // 14.9 % is stored as code 38 (38/255 is 14.90 %); the 0.2 s time is stored as code 1.
    p.s.level1PowerEdit->setValue(14.9);
    p.s.level1TimeEdit->setValue(0.2);
    settings::StoreFull(p.editor.full(), block);
    EXPECT_EQ(block[53], 38);
    EXPECT_EQ(block[54], 1);
}

TEST(ParamEditor, StorePwmAndDampingInAllDriveSets)
{
    struct Case {
        int pwm, damping;
        std::uint8_t pwm3;
    };
    // Byte 15 gets the PWM minus 20 (255 gives 235), bytes 17 to 19 get the PWM itself, and the
    // damping word goes to offsets 10, 39, 41 and 43.
    const Case cases[] = {{255, 600, 235}, {100, 50, 80}, {180, 333, 160}};
    for (const Case& c : cases) {
        EditorPages p;
        p.s.pwmPowerSlider->setValue(c.pwm);
        p.s.dampingSlider->setValue(c.damping);
        ParamBlockBytes block = patternBlock();
        settings::StoreFull(p.editor.full(), block);
        EXPECT_EQ(block[17], c.pwm);
        EXPECT_EQ(block[18], c.pwm);
        EXPECT_EQ(block[19], c.pwm);
        EXPECT_EQ(block[15], c.pwm3);
        for (const int at : {10, 39, 41, 43})
            EXPECT_EQ(GetWord(block, at), c.damping) << at;
    }
    EditorPages p;
    p.s.dampingSlider->setValue(600);
    // All-zero block: damping 600 is 0x0258, stored high byte first at each of the four offsets.
    ParamBlockBytes block{};
    settings::StoreFull(p.editor.full(), block);
    for (const int at : {10, 39, 41, 43}) {
        EXPECT_EQ(block[at], 0x02);
        EXPECT_EQ(block[at + 1], 0x58);
    }
}

TEST(ParamEditor, EveryCodeShownAndStoredBackUnchanged)
{
    EditorPages p;
    ParamBlockBytes block = consistentBlock();
    // All 256 codes go into all six overload bytes; the copy stored into holds the complement
    // first, so a byte the store skipped or wrote differently would show.
    for (int code = 0; code < 256; ++code) {
        for (int i = 53; i <= 58; ++i)
            block[i] = static_cast<std::uint8_t>(code);
        p.editor.showFull(settings::ShowFull(block));
        ParamBlockBytes stored = block;
        for (int i = 53; i <= 58; ++i)
            stored[i] = static_cast<std::uint8_t>(~code);
        settings::StoreFull(p.editor.full(), stored);
        EXPECT_EQ(stored, block) << "code " << code;
    }
}

TEST(ParamEditor, CompactPage)
{
    EditorPages p;
    ParamBlockBytes block = patternBlock();
    // Also keeps the toggle bit 0x01 set, which the later store flips.
    block[blk::kFlags] = 0xFD; // inversion off
    // A compact PWM of 50 shows as 100, the slider's lowest value, so storing writes 100, the only
    // byte that changes.
    block[blk::kCompactPwm] = 50;
    block[blk::kCompactProtectionTime] = 0;
    p.editor.showCompact(settings::ShowCompact(block));
    EXPECT_FALSE(p.c.inversionBox->isChecked());
    EXPECT_EQ(p.c.pwmPowerSlider->value(), 100); // below the slider's range
    EXPECT_EQ(p.c.protectionTimeSlider->value(), 0);
    EXPECT_EQ(p.c.protectionTimeLabel->text(), QStringLiteral("ProPTL: 0.0 s"));

    const ParamBlockBytes shown = block;
    settings::StoreCompact(p.editor.compact(), block);
    EXPECT_EQ(block[blk::kCompactPwm], 100);
    expectOnlyChanged(shown, block, {blk::kCompactPwm});

    p.c.inversionBox->setChecked(true);
    p.c.pwmPowerSlider->setValue(255);
    // Three controls changed, so exactly those three bytes may differ after the store.
    p.c.protectionTimeSlider->setValue(77);
    const ParamBlockBytes before = block;
    settings::StoreCompact(p.editor.compact(), block);
    EXPECT_EQ(block[blk::kFlags], 0xFE); // 0x02 set, 0x01 flipped, the rest kept
    EXPECT_EQ(block[blk::kCompactPwm], 255);
    EXPECT_EQ(block[blk::kCompactProtectionTime], 77);
    expectOnlyChanged(before, block, {blk::kFlags, blk::kCompactPwm, blk::kCompactProtectionTime});

    // 0x03 has inversion on, so the box shows checked; PWM and protection time still hold what the
    // previous store wrote.
    block[blk::kFlags] = 0x03;
    p.editor.showCompact(settings::ShowCompact(block));
    EXPECT_TRUE(p.c.inversionBox->isChecked());
    EXPECT_EQ(p.c.pwmPowerSlider->value(), 255);
    EXPECT_EQ(p.c.protectionTimeSlider->value(), 77);
}

} // namespace
