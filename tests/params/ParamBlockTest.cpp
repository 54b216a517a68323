/*
 * Checks, against tables of worked cases, the functions that read fields from a ParamBlockBytes,
 * write them back, and convert stored codes to the percent and seconds a page shows. Writers start
 * from patternBlock, so comparing the whole block afterwards shows any byte touched outside the
 * field.
 */
#include "params/ParamBlock.h"
#include "tests/params/BlockPattern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

TEST(ParamBlock, WordsAreBigEndian)
{
    ParamBlockBytes block{};
    // 0x0258 puts 0x02 at offset 10 and 0x58 at 11. The bytes 0x3B, 0xD0 read as 59 × 256 + 208 =
    // 15312.
    PutWord(block, 10, 0x0258);
    EXPECT_EQ(block[10], 0x02);
    EXPECT_EQ(block[11], 0x58);
    block[0] = 0x3B;
    block[1] = 0xD0;
    EXPECT_EQ(GetWord(block, 0), 15312);
}

TEST(ParamBlock, ServoName)
{
    struct Case {
        const char* bytes;  // the 8 name bytes
        std::uint8_t after; // byte 72, just past the field
        const char* name;
    };
    const Case cases[] = {
        {"AB*C****", 'X', "AB C    "},                         // stars become blanks, trailing blanks kept
        {"AB*CD*EF", 0, "AB CD EF"},   {"AB\0CDEFG", 0, "AB"}, // ends at the first zero byte
        {"ABCDEFGH", 'Z', "ABCDEFGH"},                         // never more than eight characters
        {"\0\0\0\0\0\0\0\0", 0, ""},
    };
    for (const Case& c : cases) {
        ParamBlockBytes block = patternBlock();
        std::memcpy(&block[blk::kName], c.bytes, blk::kNameLength);
        // A non-zero byte just past the field shows the reader stops at eight characters even
        // without a terminating zero.
        block[blk::kName + blk::kNameLength] = c.after;
        EXPECT_EQ(ServoNameOf(block), QString::fromLatin1(c.name)) << c.name;
    }
}

TEST(ParamBlock, ProductionDateAndDefaultRule)
{
    struct Case {
        int year, month, day; // block bytes 50, 49, 48
        const char* text;
        bool defaultAllowed;
    };
    // The year byte is added to 2000, and month and day print without padding. The cases put the
    // default-restore boundary between 2020/4/30 and 2020/5/1, and an all-zero date is refused.
    const Case cases[] = {
        {21, 3, 7, "2021/3/7", true},  {21, 5, 17, "2021/5/17", true},  {19, 12, 31, "2019/12/31", false},
        {19, 5, 1, "2019/5/1", false}, {20, 4, 30, "2020/4/30", false}, {20, 5, 1, "2020/5/1", true},
        {21, 1, 1, "2021/1/1", true},  {0, 0, 0, "2000/0/0", false},
    };
    for (const Case& c : cases) {
        ParamBlockBytes block{};
        block[blk::kProductionYear] = static_cast<std::uint8_t>(c.year);
        block[blk::kProductionMonth] = static_cast<std::uint8_t>(c.month);
        block[blk::kProductionDay] = static_cast<std::uint8_t>(c.day);
        EXPECT_EQ(ProductionDateOf(block), QString::fromLatin1(c.text));
        EXPECT_EQ(DefaultRestoreAllowed(block), c.defaultAllowed) << c.text;
    }
}

TEST(ParamBlock, PpmRangePositionFromUpperLimit)
{
    // Upper limits of 15007 and above give position 0, 12281 to 15006 give 1, and 12280 or less
    // give 2. Each preset's own upper limit maps back to its index.
    const std::pair<std::uint16_t, int> cases[] = {
        {15006, 1},
        {15007, 0},
        {12280, 2},
        {12281, 1},
        {0, 2},
        {65535, 0},
        {kPpmRangePresets[0].upper, 0},
        {kPpmRangePresets[1].upper, 1},
        {kPpmRangePresets[2].upper, 2},
    };
    for (const auto& [upper, position] : cases)
        EXPECT_EQ(PpmRangePosition(upper), position) << upper;
}

TEST(ParamBlock, DriveSetsLoadAllFieldsAndPutOnlyPwmAndDamping)
{
    const ParamBlockBytes untouched = patternBlock();
    // LoadDriveSets reads all four fields of each set. PutDriveSetPwmAndDamping writes only the
    // pwm byte and the low 16 bits of damping, so 0x10101 for set 1 stores 0x0101.
    DriveSetTable sets = LoadDriveSets(untouched);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const blk::DriveSetOffsets& at = blk::kDriveSets[i];
        EXPECT_EQ(sets[i].reservedWord, GetWord(untouched, at.reservedWord));
        EXPECT_EQ(sets[i].damping, GetWord(untouched, at.damping));
        EXPECT_EQ(sets[i].pwm, untouched[at.pwm]);
        EXPECT_EQ(sets[i].reservedByte, untouched[at.reservedByte]);
        sets[i].reservedWord = 0;
        sets[i].reservedByte = 0;
        sets[i].pwm = static_cast<std::uint8_t>(200 + i);
        sets[i].damping = 0x10000 + 0x0100 * static_cast<int>(i) + 1; // low 16 bits are written
    }
    ParamBlockBytes block = untouched;
    PutDriveSetPwmAndDamping(block, sets);

    std::set<int> written;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const blk::DriveSetOffsets& at = blk::kDriveSets[i];
        EXPECT_EQ(block[at.pwm], 200 + i);
        EXPECT_EQ(GetWord(block, at.damping), 0x0100 * i + 1);
        // Each set touches its pwm byte and both bytes of its damping word. Every other byte must
        // keep its pattern value.
        written.insert({at.pwm, at.damping, at.damping + 1});
    }
    EXPECT_EQ(written, (std::set<int>{10, 11, 15, 17, 18, 19, 39, 40, 41, 42, 43, 44}));
    for (int i = 0; i < kParamBlockSize; ++i) {
        if (!written.contains(i)) {
            EXPECT_EQ(block[i], untouched[i]) << "byte " << i;
        }
    }
}

TEST(ParamBlock, InversionFlipsTheToggleOnlyWhenTheBitChanges)
{
    struct Case {
        std::uint8_t flags;
        bool inverted;
        std::uint8_t result;
    };
    // Bit 1 holds the inversion, and bit 0 flips only when bit 1 changes. For example, 0x8D
    // inverted sets bit 1 (0x8F) and flips bit 0 (0x8E), while 0x8F stays as it is.
    const Case cases[] = {
        {0x00, true, 0x03},  {0x01, true, 0x02},  {0xF0, false, 0xF0}, {0xF2, true, 0xF2},
        {0x02, false, 0x01}, {0x03, false, 0x00}, {0x8D, true, 0x8E},  {0x8F, true, 0x8F},
    };
    for (const Case& c : cases) {
        ParamBlockBytes block = patternBlock();
        ParamBlockBytes expected = block;
        block[blk::kFlags] = c.flags;
        expected[blk::kFlags] = c.result;
        PutInversion(block, c.inverted);
        EXPECT_EQ(block, expected) << int(c.flags) << ' ' << c.inverted;
    }
}

TEST(ParamBlock, WorkedConversions)
{
    const std::pair<double, int> percent[] = {{60, 153}, {40, 102}, {29, 73}, {14.9, 38}, {100, 255}, {0, 0}};
    for (const auto& [p, code] : percent)
        EXPECT_EQ(PercentToPwmCode(p), code) << p;
    // Time codes count 0.102 s each and the cases land on the lower code. So 1.5 s is 14.7 codes
    // and stores as 14, and code 14 shows as 1.428 s.
    const std::pair<double, int> seconds[] = {{1.5, 14}, {5, 49}, {10.5, 102}, {0.2, 1}, {0, 0}};
    for (const auto& [s, code] : seconds)
        EXPECT_EQ(SecondsToTimeCode(s), code) << s;

    EXPECT_FLOAT_EQ(PwmCodeToPercent(153), 60.0F);
    EXPECT_EQ(QString::number(PwmCodeToPercent(73), 'f', 1), QStringLiteral("28.6"));
    EXPECT_DOUBLE_EQ(TimeCodeToSeconds(14), 1.428);
}

TEST(ParamBlock, EveryCodeSurvivesShowAndStore)
{
    // All 256 codes survive being shown and stored again, so a page opened and saved unchanged
    // writes back the same byte.
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(PercentToPwmCode(PwmCodeToPercent(code)), code);
        EXPECT_EQ(SecondsToTimeCode(TimeCodeToSeconds(code)), code);
    }
}

TEST(ParamBlock, SsrTravelRescaling)
{
    // The two rescalings are not inverses: 100 narrows to 40, but 40 widens to 98.
    const std::pair<int, int> narrow[] = {{100, 40}, {247, 99}, {255, 103}, {1, 0}, {3, 1}};
    for (const auto& [travel, result] : narrow)
        EXPECT_EQ(SsrNarrowTravel(travel), result) << travel;
    const std::pair<int, int> widen[] = {{40, 98}, {100, 247}, {99, 244}, {103, 254}, {1, 2}};
    for (const auto& [travel, result] : widen)
        EXPECT_EQ(SsrWidenTravel(travel), result) << travel;
}

} // namespace
