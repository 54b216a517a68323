#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The servo's 95-byte parameter block, exactly as the servo holds it from address 0.
inline constexpr int kParamBlockSize = 95;
using ParamBlockBytes = std::array<std::uint8_t, kParamBlockSize>;

// Offsets of the fields the program interprets; every other byte is carried through unchanged.
// 16-bit fields are big-endian.
namespace blk {

inline constexpr int kUpperLimit = 0; // 16-bit, counts of 8/49 us
inline constexpr int kLowerLimit = 2; // 16-bit, same unit
inline constexpr int kTravel = 4;
inline constexpr int kTravelCopy = 5;
inline constexpr int kNeutral = 6; // offset plus 128
inline constexpr int kSensitivity = 12;
inline constexpr int kFlags = 37;
inline constexpr int kSelector = 38;
inline constexpr int kProductionDay = 48;
inline constexpr int kProductionMonth = 49;
inline constexpr int kProductionYear = 50; // year minus 2000
// Overload protection: PWM code and time code of each of the three levels.
inline constexpr std::array<int, 3> kOverloadPwm{53, 55, 57};
inline constexpr std::array<int, 3> kOverloadTime{54, 56, 58};
inline constexpr int kName = 64;
inline constexpr int kNameLength = 8;

// Family 855 uses only these three fields (the inversion bits live in the flag byte).
inline constexpr int kCompactPwm = 18;
inline constexpr int kCompactProtectionTime = 54;

// Bits of the flag byte.
inline constexpr std::uint8_t kFlagOverload = 0x80;
inline constexpr std::uint8_t kFlagLostPpmHigh = 0x40;
inline constexpr std::uint8_t kFlagLostPpmLow = 0x20;
inline constexpr std::uint8_t kFlagSoftStart = 0x10;
inline constexpr std::uint8_t kFlagNarrowBand = 0x08;
inline constexpr std::uint8_t kFlagSsr = 0x04;
inline constexpr std::uint8_t kFlagInversion = 0x02;
inline constexpr std::uint8_t kFlagInversionToggle = 0x01;

// Selector bit: the editor shows drive set 1 instead of drive set 0.
inline constexpr std::uint8_t kSelectorDriveSet1 = 0x40;

// Where each of the four drive sets keeps its fields.
struct DriveSetOffsets {
    int reservedWord; // 16-bit
    int damping;      // 16-bit
    int pwm;
    int reservedByte;
};
inline constexpr std::array<DriveSetOffsets, 4> kDriveSets{{
    {8, 10, 18, 20},
    {25, 39, 19, 21},
    {27, 41, 17, 22},
    {29, 43, 15, 23},
}};

// Drive set 3 is written with the PWM of drive set 1 less this much.
inline constexpr int kDriveSet3PwmDrop = 20;

} // namespace blk

// A pair of pulse limits as written to bytes 0-3.
struct PulseRange {
    std::uint16_t upper;
    std::uint16_t lower;
};

// The five pulse-range presets: the three PPM range positions, narrow band and SANWA SSR.
inline constexpr std::array<PulseRange, 3> kPpmRangePresets{{
    {15312, 3062}, // 500~2500 us
    {12862, 5512}, // 900~2100 us
    {11637, 6737}, // 1100~1900 us
}};
inline constexpr PulseRange kNarrowBandRange{6431, 2756}; // 450~1050 us
inline constexpr PulseRange kSsrRange{2878, 796};         // 130~470 us

// One drive set as the editor works on it.
struct DriveSet {
    std::int32_t reservedWord = 0;
    std::int32_t damping = 0;
    std::uint8_t pwm = 0;
    std::uint8_t reservedByte = 0;
};
using DriveSetTable = std::array<DriveSet, 4>;

std::uint16_t GetWord(const ParamBlockBytes& block, int offset);
// A bit of the flag byte.
bool FlagSet(const ParamBlockBytes& block, std::uint8_t bit);
void SetFlag(ParamBlockBytes& block, std::uint8_t bit, bool on);
void PutWord(ParamBlockBytes& block, int offset, std::uint16_t value);

// Name field: ends at the first zero byte, at most 8 characters, "*" shown as a blank; trailing
// blanks are part of the name.
QString ServoNameOf(const ParamBlockBytes& block);
// `block` with the servo's name and production date taken from `servo`: what a block recorded
// earlier is written as.
ParamBlockBytes WithIdentityOf(const ParamBlockBytes& servo, const ParamBlockBytes& block);
// Whether byte `offset` is one of the servo's identity (name, production date).
bool IsIdentityByte(int offset);
// Production date as year/month/day without leading zeros, e.g. "2021/3/7".
QString ProductionDateOf(const ParamBlockBytes& block);
// Family-850 servos made in May 2020 or later can restore their factory settings.
bool DefaultRestoreAllowed(const ParamBlockBytes& block);

// PPM range position (0, 1 or 2) of a block that has neither narrow band nor SANWA SSR.
int PpmRangePosition(std::uint16_t upperLimit);
void PutPulseRange(ParamBlockBytes& block, PulseRange range);

DriveSetTable LoadDriveSets(const ParamBlockBytes& block);
// Writes back only the PWM and damping of each drive set (damping: its low 16 bits).
void PutDriveSetPwmAndDamping(ParamBlockBytes& block, const DriveSetTable& sets);

// Sets the inversion bit of the flag byte and flips the toggle bit whenever the inversion bit
// actually changes, so that the servo notices the change.
void PutInversion(ParamBlockBytes& block, bool inverted);

// Conversions between block codes and the values the editor shows. The stored codes depend on
// the precision of every step, which is why float and long double appear here: every code
// 0..255 shown and stored back without an edit must come back unchanged.
float PwmCodeToPercent(int code);
std::uint8_t PercentToPwmCode(double percent);
double TimeCodeToSeconds(int code);
std::uint8_t SecondsToTimeCode(double seconds);

// Travel rescaling when SANWA SSR is switched on (about / 2.47) and off (x 2.47), truncated.
int SsrNarrowTravel(int travel);
int SsrWidenTravel(int travel);
