/*
 * Builds a fixed list of parameter blocks, mixing crafted edge cases with random ones, and runs
 * each one through both the real editor pages and the widget-free settings functions. For every
 * block a fresh EditorPages is filled from ShowFull or ShowCompact. Its widgets are compared with
 * the model's fields by expectShownLikeTheEditor or by direct checks. Then the editor's values and
 * the model's values are stored into identical copies of a target block, and the two copies must
 * match byte for byte.
 */
#include "editor/SpinEdit.h"
#include "params/Settings.h"
#include "tests/editor/EditorFixture.h"
#include "tests/params/BlockPattern.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>

#include <gtest/gtest.h>

#include <random>
#include <vector>

// The widget-free settings model against the real editor: a freshly built page that shows a
// block holds the model's values, and storing them into any block writes the same bytes.
namespace {

using settings::CompactSettings;
using settings::FullSettings;

// Blocks at the edges the editor's rules and limits care about.
std::vector<ParamBlockBytes> craftedBlocks(std::mt19937& rng)
{
    // The list has three groups: 256 blocks covering every flag byte, 10 that cycle through edge
    // values, and 256 covering every overload code. Each block starts from randomBlock, so the
    // bytes a group does not set vary from block to block.
    std::vector<ParamBlockBytes> blocks;
    // Every flag byte, with and without the drive-set selector.
    for (int flags = 0; flags < 256; ++flags) {
        ParamBlockBytes b = randomBlock(rng);
        b[blk::kFlags] = static_cast<std::uint8_t>(flags);
        // Bit 0 of the flags picks the selector, so odd flag values carry the drive-set-1 selector
        // and even ones carry zero.
        b[blk::kSelector] = static_cast<std::uint8_t>((flags & 1) != 0 ? blk::kSelectorDriveSet1 : 0);
        blocks.push_back(b);
    }
    // Slider ends, sensitivity thresholds and PPM range boundaries.
    const int travels[] = {0, 1, 2, 254, 255};
    const int neutrals[] = {0, 1, 127, 128, 255};
    const int sensitivities[] = {0x00, 0x15, 0x1F, 0x20, 0x2F, 0x30, 0x3F, 0x40, 0x45, 0xFF};
    const int uppers[] = {0, 12280, 12281, 15006, 15007, 0xFFFF};
    const int dampings[] = {0, 49, 50, 600, 601, 0xFFFF};
    const int pwms[] = {0, 99, 100, 255};
    // Index i is taken modulo each list's size, so every listed value appears at least once in ten
    // blocks (the longest list, sensitivities, has ten), and the combinations differ between
    // blocks.
    for (std::size_t i = 0; i < 10; ++i) {
        ParamBlockBytes b = randomBlock(rng);
        b[blk::kFlags] &= static_cast<std::uint8_t>(~(blk::kFlagNarrowBand | blk::kFlagSsr));
        b[blk::kTravel] = static_cast<std::uint8_t>(travels[i % std::size(travels)]);
        b[blk::kNeutral] = static_cast<std::uint8_t>(neutrals[i % std::size(neutrals)]);
        b[blk::kSensitivity] = static_cast<std::uint8_t>(sensitivities[i % std::size(sensitivities)]);
        PutWord(b, blk::kUpperLimit, static_cast<std::uint16_t>(uppers[i % std::size(uppers)]));
        // Drive set 1 reads its damping and PWM one step further along the lists than set 0, so
        // the two sets in one block hold different values.
        for (int set : {0, 1}) {
            PutWord(b, blk::kDriveSets[static_cast<std::size_t>(set)].damping,
                    static_cast<std::uint16_t>(dampings[(i + static_cast<std::size_t>(set)) % std::size(dampings)]));
            b[blk::kDriveSets[static_cast<std::size_t>(set)].pwm] =
                static_cast<std::uint8_t>(pwms[(i + static_cast<std::size_t>(set)) % std::size(pwms)]);
        }
        blocks.push_back(b);
    }
    // Every overload code on all three levels.
    for (int code = 0; code < 256; ++code) {
        ParamBlockBytes b = randomBlock(rng);
        // Protection is switched on because expectShownLikeTheEditor compares the level fields
        // only when it is on.
        b[blk::kFlags] |= blk::kFlagOverload;
        for (int at : {53, 54, 55, 56, 57, 58})
            b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(code);
        blocks.push_back(b);
    }
    return blocks;
}

std::vector<ParamBlockBytes> testBlocks()
{
    // With a fixed seed the same 1122 blocks (256 + 10 + 256 crafted, 600 random) are built on
    // every run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    std::vector<ParamBlockBytes> blocks = craftedBlocks(rng);
    for (int i = 0; i < 600; ++i)
        blocks.push_back(randomBlock(rng));
    return blocks;
}

// Compares each servo-page widget with the matching model field. The PPM range is compared only
// when the model says it is in force, and the three overload levels only when overload protection
// is on. Otherwise those widgets are not checked.
void expectShownLikeTheEditor(const EditorPages& p, const FullSettings& m, const ParamBlockBytes& b)
{
    const ServoPageControls& s = p.s;
    // Labels every failure in this call with the block as hex, so the failing input can be
    // rebuilt.
    SCOPED_TRACE(QByteArray(reinterpret_cast<const char*>(b.data()), kParamBlockSize).toHex().toStdString());
    EXPECT_EQ(m.travel, s.travelSlider->value());
    EXPECT_EQ(m.neutral, s.neutralSlider->value());
    EXPECT_EQ(m.damping, s.dampingSlider->value());
    EXPECT_EQ(m.pwmCode, s.pwmPowerSlider->value());
    EXPECT_EQ(m.sensitivity, s.sensitivitySlider->value());
    EXPECT_EQ(m.softStart, s.softStartBox->isChecked());
    EXPECT_EQ(m.inversion, s.inversionBox->isChecked());
    EXPECT_EQ(m.narrowBand, s.narrowBandBox->isChecked());
    EXPECT_EQ(m.sanwaSsr, s.ssrBox->isChecked());
    if (m.ppmRangeInForce()) {
        EXPECT_EQ(m.ppmRange, s.ppmRangeSlider->value());
    }
    EXPECT_EQ(m.lostPpm, s.lostPpmList->currentIndex());
    EXPECT_EQ(m.overloadProtection, s.overloadBox->isChecked());
    if (!m.overloadProtection)
        return;
    const SpinEdit* pwm[] = {s.level1PowerEdit, s.level2PowerEdit, s.level3PowerEdit};
    const SpinEdit* time[] = {s.level1TimeEdit, s.level2TimeEdit, s.level3TimeEdit};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m.levels[i].powerPercent, pwm[i]->value());
        EXPECT_EQ(m.levels[i].seconds, time[i]->value());
    }
}

TEST(SettingsEquivalence, FullPageShowsAndStoresLikeTheEditor)
{
    // This seed is separate from the one in testBlocks and keeps the unrelated target blocks
    // repeatable.
    std::mt19937 rng(7);
    for (const ParamBlockBytes& block : testBlocks()) {
        // A fresh set of pages for each block, so nothing shown for an earlier block can carry
        // over.
        EditorPages pages;
        pages.editor.showFull(settings::ShowFull(block));
        const FullSettings model = settings::ShowFull(block);
        expectShownLikeTheEditor(pages, model, block);

        // Stored into the block itself and into an unrelated one, as WRITE stores into a block
        // read afresh.
        for (const ParamBlockBytes& target : {block, randomBlock(rng)}) {
            ParamBlockBytes byEditor = target;
            settings::StoreFull(pages.editor.full(), byEditor);
            ParamBlockBytes byModel = target;
            settings::StoreFull(model, byModel);
            // ASSERT stops the test at the first block that differs instead of reporting every
            // later one.
            ASSERT_EQ(byEditor, byModel);
        }
    }
}

TEST(SettingsEquivalence, CompactPageShowsAndStoresLikeTheEditor)
{
    std::mt19937 rng(11);
    for (const ParamBlockBytes& block : testBlocks()) {
        EditorPages pages;
        pages.editor.showCompact(settings::ShowCompact(block));
        const CompactSettings model = settings::ShowCompact(block);
        // Only the three compact-page widgets are compared, and the store target is a random block
        // rather than the source block.
        EXPECT_EQ(model.pwmCode, pages.c.pwmPowerSlider->value());
        EXPECT_EQ(model.protectionCode, pages.c.protectionTimeSlider->value());
        EXPECT_EQ(model.inversion, pages.c.inversionBox->isChecked());
        ParamBlockBytes byEditor = randomBlock(rng);
        ParamBlockBytes byModel = byEditor;
        settings::StoreCompact(pages.editor.compact(), byEditor);
        settings::StoreCompact(model, byModel);
        ASSERT_EQ(byEditor, byModel);
    }
}

} // namespace
