#pragma once

#include "common/Family.h"
#include "params/ParamBlock.h"

#include <QString>

#include <array>
#include <optional>

// The settings model: the values the parameter pages show for a block, what each value is called
// and how it is converted, and the block that storing those values writes. The window's editor
// only moves these values between its widgets and the model, and the settings format and the
// command line read and write the same values, so a block read from a file and written by a
// script ends up as the window would write it.
namespace settings {

// Slider and edit limits of the pages.
inline constexpr int kTravelMin = 1;
inline constexpr int kTravelMax = 255;
inline constexpr int kNeutralMin = -127;
inline constexpr int kNeutralMax = 127;
inline constexpr int kDampingMin = 50;
inline constexpr int kDampingMax = 600;
inline constexpr int kPwmCodeMin = 100;
inline constexpr int kPwmCodeMax = 255;
inline constexpr int kSensitivityLevels = 4;
inline constexpr int kPpmRanges = 3;
inline constexpr int kLostPpmItems = 3;
inline constexpr int kProtectionCodeMax = 255;

// What the pages and the settings format call each position of the sensitivity slider, the PPM
// range slider and the lost-PPM list.
const std::array<QString, kSensitivityLevels>& SensitivityTexts();
const std::array<QString, kPpmRanges>& PpmRangeTexts();
const std::array<QString, kLostPpmItems>& LostPpmTexts();
// The pulse ranges of the two presets that replace the PPM range slider.
QString NarrowBandRangeText();
QString SsrRangeText();

// The PWM power the pages show for a PWM code: code x 100 / 255 with one decimal; and the code
// whose shown percent is nearest to a percent.
double PwmPowerPercent(int code);
int PwmCodeOfPercent(double percent);
// The compact page's protection time: a code counts tenths of a second.
double ProtectionSeconds(int code);
int ProtectionCodeOfSeconds(double seconds);

// One overload level as its two edits hold it.
struct OverloadLevel {
    double seconds = 0;
    double powerPercent = 0;

    bool operator==(const OverloadLevel&) const = default;
};

// The parameter page (family 850). Slider values are positions: pwmCode is the PWM code,
// sensitivity an index of SensitivityTexts(), lostPpm one of LostPpmTexts().
struct FullSettings {
    int travel = kTravelMin;
    int neutral = 0;
    int damping = kDampingMin;
    int pwmCode = kPwmCodeMin;
    int sensitivity = 0;
    bool softStart = false;
    bool inversion = false;
    bool narrowBand = false;
    bool sanwaSsr = false;
    int ppmRange = 0; // in force only without narrow band and SANWA SSR
    int lostPpm = 0;
    bool overloadProtection = false;
    std::array<OverloadLevel, 3> levels{}; // in force only with overload protection

    bool ppmRangeInForce() const { return !narrowBand && !sanwaSsr; }
};

// The compact page (family 855): PWM code and protection time code (tenths of a second).
struct CompactSettings {
    int pwmCode = kPwmCodeMin;
    int protectionCode = 0;
    bool inversion = false;
};

FullSettings ShowFull(const ParamBlockBytes& block);
void StoreFull(const FullSettings& values, ParamBlockBytes& block);
CompactSettings ShowCompact(const ParamBlockBytes& block);
void StoreCompact(const CompactSettings& values, ParamBlockBytes& block);

// The settings of one family; families without a page have none.
struct Settings {
    Family family = Family::None;
    FullSettings full;
    CompactSettings compact;

    bool hasPage() const { return HasSettingsPage(family); }
    // Equal in every setting in force, each as its description reads it.
    bool sameInForce(const Settings& other) const;
};

Settings Show(Family family, const ParamBlockBytes& block);
// The block's own values, before the sliders show them: a slider shows a value beyond its range at
// its nearer end, which would hide that the block holds something no page can have stored.
Settings BlockValues(Family family, const ParamBlockBytes& block);
// Writes the settings of a page family into the block; leaves other families' blocks alone.
void Store(const Settings& values, ParamBlockBytes& block);

} // namespace settings
