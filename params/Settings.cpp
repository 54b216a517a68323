/*
 * Converts between a parameter block's bytes and the per-family settings the pages show, and holds
 * the texts and unit conversions those settings use. Reading goes through fullValues or
 * compactValues; ShowFull and ShowCompact then clamp to the slider limits, while BlockValues keeps
 * the raw readings. Storing writes the bytes the settings own into a block the caller passes in,
 * and StoreFull reads the drive sets from that block before changing their PWM and damping. Show,
 * BlockValues and Store dispatch on the family and do nothing for families other than 850 and 855.
 */
#include "params/Settings.h"

#include "params/SettingDescriptions.h"

#include <algorithm>
#include <cmath>

namespace settings {

// Built once on first call; the order of the texts is the order of the slider's positions, so an
// index read from a block and a choice index from a document name the same entry.
const std::array<QString, kSensitivityLevels>& SensitivityTexts()
{
    static const std::array<QString, kSensitivityLevels> texts{
        QStringLiteral("Ultra High"), QStringLiteral("High"), QStringLiteral("Midium"), QStringLiteral("Low")};
    return texts;
}

const std::array<QString, kPpmRanges>& PpmRangeTexts()
{
    static const std::array<QString, kPpmRanges> texts{
        QStringLiteral("500~2500 us"), QStringLiteral("900~2100 us"), QStringLiteral("1100~1900 us")};
    return texts;
}

const std::array<QString, kLostPpmItems>& LostPpmTexts()
{
    static const std::array<QString, kLostPpmItems> texts{
        QStringLiteral("Release"), QStringLiteral("Keep Position"), QStringLiteral("Go Neutral Position")};
    return texts;
}

QString NarrowBandRangeText()
{
    return QStringLiteral("450~1050 us");
}

QString SsrRangeText()
{
    return QStringLiteral("130~470 us");
}

// Rounds to one decimal: code 230 gives 230 * 100 / 255 = 90.196..., times 10 rounds to 902, so
// 90.2.
double PwmPowerPercent(int code)
{
    return std::round(code * 100.0 / 255.0 * 10.0) / 10.0;
}

// Rounds half away from zero to the nearest code: 90.2 % gives 230.01, so 230, which
// PwmPowerPercent shows as 90.2 again; nothing here clamps the result to the code limits.
int PwmCodeOfPercent(double percent)
{
    return static_cast<int>(std::lround(percent * 255.0 / 100.0));
}

// Code 14 is 1.4 s; ProtectionCodeOfSeconds(1.4) rounds 14.0 back to 14.
double ProtectionSeconds(int code)
{
    return code / 10.0;
}

int ProtectionCodeOfSeconds(double seconds)
{
    return static_cast<int>(std::lround(seconds * 10));
}

namespace {

// Reads every page value straight from the bytes, without clamping; values not in force keep their
// defaults.
FullSettings fullValues(const ParamBlockBytes& block)
{
    FullSettings s;
    s.softStart = FlagSet(block, blk::kFlagSoftStart);
    // Narrow band is tested first: a block with both bits shows narrow band alone.
    s.narrowBand = FlagSet(block, blk::kFlagNarrowBand);
    s.sanwaSsr = !s.narrowBand && FlagSet(block, blk::kFlagSsr);
    // The PPM range is derived from the stored upper limit word only when it is in force;
    // otherwise it stays 0.
    if (s.ppmRangeInForce())
        s.ppmRange = PpmRangePosition(GetWord(block, blk::kUpperLimit));
    s.inversion = FlagSet(block, blk::kFlagInversion);
    s.overloadProtection = FlagSet(block, blk::kFlagOverload);
    // With protection off the three levels stay at zero seconds and zero percent.
    if (s.overloadProtection) {
        for (std::size_t i = 0; i < s.levels.size(); ++i) {
            s.levels[i].powerPercent = PwmCodeToPercent(block[blk::kOverloadPwm[i]]);
            s.levels[i].seconds = TimeCodeToSeconds(block[blk::kOverloadTime[i]]);
        }
    }
    // Two flags encode three choices: neither set gives 0, the high flag alone 1, both 2; the low
    // flag alone also reads as 0.
    if (FlagSet(block, blk::kFlagLostPpmHigh))
        s.lostPpm = FlagSet(block, blk::kFlagLostPpmLow) ? 2 : 1;
    s.travel = block[blk::kTravel];
    // Stored offset by 128: byte 128 is neutral 0, byte 1 is -127, and byte 0 reads as -128, which
    // ShowFull clamps.
    s.neutral = block[blk::kNeutral] - 128;
    const int sensitivity = block[blk::kSensitivity];
    // Buckets the byte by thresholds: below 0x20 is 0, 0x20 to 0x2F is 1, 0x30 to 0x3F is 2,
    // anything higher 3. StoreFull writes (index + 1) * 16, that is 0x10, 0x20, 0x30 or 0x40, each
    // landing back in its own bucket.
    s.sensitivity = sensitivity < 0x20 ? 0 : sensitivity < 0x30 ? 1 : sensitivity < 0x40 ? 2 : 3;
    const DriveSetTable sets = LoadDriveSets(block);
    // Only one drive set is shown: set 1 when the selector byte has its drive-set-1 bit, otherwise
    // set 0.
    const DriveSet& shown = sets[(block[blk::kSelector] & blk::kSelectorDriveSet1) != 0 ? 1 : 0];
    s.pwmCode = shown.pwm;
    s.damping = shown.damping;
    return s;
}

// The compact family holds only inversion, one PWM code byte and one protection time byte.
CompactSettings compactValues(const ParamBlockBytes& block)
{
    CompactSettings s;
    s.inversion = FlagSet(block, blk::kFlagInversion);
    s.pwmCode = block[blk::kCompactPwm];
    s.protectionCode = block[blk::kCompactProtectionTime];
    return s;
}

} // namespace

// Only the four slider values are clamped; ppmRange, sensitivity, lostPpm and the levels are
// passed on as read.
FullSettings ShowFull(const ParamBlockBytes& block)
{
    FullSettings s = fullValues(block);
    // Values beyond a slider's range are shown at its nearer end.
    s.travel = std::clamp(s.travel, kTravelMin, kTravelMax);
    s.neutral = std::clamp(s.neutral, kNeutralMin, kNeutralMax);
    s.pwmCode = std::clamp(s.pwmCode, kPwmCodeMin, kPwmCodeMax);
    s.damping = std::clamp(s.damping, kDampingMin, kDampingMax);
    return s;
}

// Only the bytes and flags named below are written; the caller's block supplies everything else.
void StoreFull(const FullSettings& s, ParamBlockBytes& block)
{
    SetFlag(block, blk::kFlagSoftStart, s.softStart);
    // The chosen preset's bit alone: a block with both bits would be read as narrow band.
    if (s.narrowBand) {
        SetFlag(block, blk::kFlagNarrowBand, true);
        SetFlag(block, blk::kFlagSsr, false);
        PutPulseRange(block, kNarrowBandRange);
    } else if (s.sanwaSsr) {
        SetFlag(block, blk::kFlagSsr, true);
        SetFlag(block, blk::kFlagNarrowBand, false);
        PutPulseRange(block, kSsrRange);
    } else {
        SetFlag(block, blk::kFlagNarrowBand, false);
        SetFlag(block, blk::kFlagSsr, false);
        // Any ppmRange other than 0 or 1 writes the third preset, so the preset table is never
        // indexed beyond its three entries.
        PutPulseRange(block, kPpmRangePresets[s.ppmRange == 0 ? 0 : s.ppmRange == 1 ? 1 : 2]);
    }
    // Travel goes to two bytes, its main place and a copy; fullValues reads only the main one.
    block[blk::kTravel] = static_cast<std::uint8_t>(s.travel);
    block[blk::kTravelCopy] = static_cast<std::uint8_t>(s.travel);
    PutInversion(block, s.inversion);
    SetFlag(block, blk::kFlagOverload, s.overloadProtection);
    // With protection off the level bytes are not touched, so whatever the block held there stays.
    if (s.overloadProtection) {
        for (std::size_t i = 0; i < s.levels.size(); ++i) {
            block[blk::kOverloadPwm[i]] = PercentToPwmCode(s.levels[i].powerPercent);
            block[blk::kOverloadTime[i]] = SecondsToTimeCode(s.levels[i].seconds);
        }
    }
    // Inverse of the decoding in fullValues: 0 clears both flags, 1 sets the high flag only, 2
    // sets both.
    SetFlag(block, blk::kFlagLostPpmHigh, s.lostPpm != 0);
    SetFlag(block, blk::kFlagLostPpmLow, s.lostPpm != 0 && s.lostPpm != 1);
    // Neutral -127 becomes byte 1 and 127 becomes byte 255.
    block[blk::kNeutral] = static_cast<std::uint8_t>(s.neutral + 128);
    block[blk::kSensitivity] = static_cast<std::uint8_t>((s.sensitivity + 1) * 16);

    // Reads the block's current drive sets first so that only their PWM and damping are replaced
    // when they are put back.
    DriveSetTable sets = LoadDriveSets(block);
    const auto pwm = static_cast<std::uint8_t>(s.pwmCode);
    sets[0].pwm = sets[1].pwm = sets[2].pwm = pwm;
    // Sets 0 to 2 get the page's code and set 3 that code less a fixed drop; every set then shares
    // the one damping value.
    sets[3].pwm = static_cast<std::uint8_t>(pwm - blk::kDriveSet3PwmDrop);
    for (DriveSet& set : sets)
        set.damping = s.damping;
    PutDriveSetPwmAndDamping(block, sets);
}

// Clamps only the PWM code; the protection code is shown as read.
CompactSettings ShowCompact(const ParamBlockBytes& block)
{
    CompactSettings s = compactValues(block);
    s.pwmCode = std::clamp(s.pwmCode, kPwmCodeMin, kPwmCodeMax);
    return s;
}

// Writes exactly the three values the compact page holds.
void StoreCompact(const CompactSettings& s, ParamBlockBytes& block)
{
    PutInversion(block, s.inversion);
    block[blk::kCompactPwm] = static_cast<std::uint8_t>(s.pwmCode);
    block[blk::kCompactProtectionTime] = static_cast<std::uint8_t>(s.protectionCode);
}

// Compares through the descriptions' value functions, so a setting out of force, such as the PPM
// range under narrow band or the levels without protection, may differ without counting.
bool Settings::sameInForce(const Settings& other) const
{
    if (family != other.family)
        return false;
    // A setting's being in force depends only on settings before it, which are equal by then.
    for (const SettingDescription& d : Descriptions(family)) {
        if (d.inForce(*this) && d.value(*this) != d.value(other))
            return false;
    }
    return true;
}

// Families other than 850 and 855 get a Settings with only the family set and both value structs
// at their defaults.
Settings Show(Family family, const ParamBlockBytes& block)
{
    Settings s;
    s.family = family;
    if (family == Family::Full850)
        s.full = ShowFull(block);
    else if (family == Family::Compact855)
        s.compact = ShowCompact(block);
    return s;
}

// Same dispatch as Show but without clamping, for checks that must see bytes beyond a slider's
// range.
Settings BlockValues(Family family, const ParamBlockBytes& block)
{
    Settings s;
    s.family = family;
    if (family == Family::Full850)
        s.full = fullValues(block);
    else if (family == Family::Compact855)
        s.compact = compactValues(block);
    return s;
}

// Leaves the block unchanged for a family without a page.
void Store(const Settings& values, ParamBlockBytes& block)
{
    if (values.family == Family::Full850)
        StoreFull(values.full, block);
    else if (values.family == Family::Compact855)
        StoreCompact(values.compact, block);
}

} // namespace settings
