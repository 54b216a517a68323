/*
 * Reads and writes fields of the 95-byte parameter block and converts its codes to the values the
 * editor shows and back. Big-endian words, flag bits, name, production date, pulse ranges and
 * drive sets each have a helper, and every byte no helper touches keeps its value. Word access
 * goes through at(), so an offset past the block throws std::out_of_range; flag, name and
 * drive-set access index directly.
 */
#include "params/ParamBlock.h"

#include <cmath>

namespace {

// Reciprocal of the double 0.102 (one time-code step in seconds), with a 64-bit significand.
constexpr long double kTimeCodesPerSecond = 9.80392156862745161L;
// Reciprocal of the double 2.47, with a 64-bit significand: just below 100/247, so that a travel
// of 247 becomes 99.
constexpr long double kSsrNarrowFactor = 0.40485829959514166838L;
// Plain double, unlike the narrowing factor: widening truncates the product, so 99 becomes 244 (99
// x 2.47 = 244.53), not 247.
constexpr double kSsrWidenFactor = 2.47;

} // namespace

std::uint16_t GetWord(const ParamBlockBytes& block, int offset)
{
    // High byte first: bytes 0x3B, 0xD0 give 15312, the upper limit of the widest PPM preset.
    return static_cast<std::uint16_t>(block.at(offset) << 8 | block.at(offset + 1));
}

bool FlagSet(const ParamBlockBytes& block, std::uint8_t bit)
{
    return (block[blk::kFlags] & bit) != 0;
}

void SetFlag(ParamBlockBytes& block, std::uint8_t bit, bool on)
{
    // Clearing uses the inverted mask, so the other seven flag bits stay as they were.
    if (on)
        block[blk::kFlags] |= bit;
    else
        block[blk::kFlags] &= static_cast<std::uint8_t>(~bit);
}

void PutWord(ParamBlockBytes& block, int offset, std::uint16_t value)
{
    block.at(offset) = static_cast<std::uint8_t>(value >> 8);
    block.at(offset + 1) = static_cast<std::uint8_t>(value);
}

bool IsIdentityByte(int offset)
{
    // Eleven bytes in all: the eight name bytes at 64..71 and the day, month and year at 48..50.
    return (offset >= blk::kName && offset < blk::kName + blk::kNameLength) || offset == blk::kProductionDay ||
           offset == blk::kProductionMonth || offset == blk::kProductionYear;
}

ParamBlockBytes WithIdentityOf(const ParamBlockBytes& servo, const ParamBlockBytes& block)
{
    // Every byte comes from `block` except the identity bytes, which come from `servo`.
    ParamBlockBytes result = block;
    for (int i = 0; i < kParamBlockSize; ++i) {
        if (IsIdentityByte(i))
            result[static_cast<std::size_t>(i)] = servo[static_cast<std::size_t>(i)];
    }
    return result;
}

QString ServoNameOf(const ParamBlockBytes& block)
{
    QString name;
    for (int i = 0; i < blk::kNameLength; ++i) {
        const std::uint8_t c = block[blk::kName + i];
        if (c == 0)
            break;
        // Bytes are taken as Latin-1; a name without a zero byte yields all eight characters.
        name += c == '*' ? QLatin1Char(' ') : QLatin1Char(static_cast<char>(c));
    }
    return name;
}

QString ProductionDateOf(const ParamBlockBytes& block)
{
    return QStringLiteral("%1/%2/%3")
        .arg(block[blk::kProductionYear] + 2000)
        .arg(block[blk::kProductionMonth])
        .arg(block[blk::kProductionDay]);
}

bool DefaultRestoreAllowed(const ParamBlockBytes& block)
{
    const int year = block[blk::kProductionYear];
    const int month = block[blk::kProductionMonth];
    // Year byte 20 with month 4 gives false, month 5 gives true; any year above 20 gives true.
    return !(year < 20 || (year == 20 && month < 5));
}

int PpmRangePosition(std::uint16_t upperLimit)
{
    // The upper limits of the three presets convert to about 2499.9, 2099.9 and 1899.9 us, and the
    // thresholds fall between them, giving 0, 1 and 2.
    const float us = static_cast<float>(upperLimit * 8.0 / 49.0);
    if (us > 2450.0F)
        return 0;
    if (us > 2005.0F)
        return 1;
    return 2;
}

void PutPulseRange(ParamBlockBytes& block, PulseRange range)
{
    PutWord(block, blk::kUpperLimit, range.upper);
    PutWord(block, blk::kLowerLimit, range.lower);
}

DriveSetTable LoadDriveSets(const ParamBlockBytes& block)
{
    DriveSetTable sets;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const blk::DriveSetOffsets& at = blk::kDriveSets[i];
        sets[i].reservedWord = GetWord(block, at.reservedWord);
        sets[i].damping = GetWord(block, at.damping);
        sets[i].pwm = block[at.pwm];
        sets[i].reservedByte = block[at.reservedByte];
    }
    return sets;
}

void PutDriveSetPwmAndDamping(ParamBlockBytes& block, const DriveSetTable& sets)
{
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const blk::DriveSetOffsets& at = blk::kDriveSets[i];
        block[at.pwm] = sets[i].pwm;
        // Casting to 16 bits keeps only the low half of the 32-bit damping; the reserved word and
        // byte are not written back.
        PutWord(block, at.damping, static_cast<std::uint16_t>(sets[i].damping));
    }
}

void PutInversion(ParamBlockBytes& block, bool inverted)
{
    std::uint8_t& flags = block[blk::kFlags];
    if (inverted == ((flags & blk::kFlagInversion) != 0))
        return;
    // A single XOR flips both the inversion bit and the toggle bit; when the inversion bit already
    // matches, the early return leaves both untouched.
    flags ^= blk::kFlagInversion | blk::kFlagInversionToggle;
}

float PwmCodeToPercent(int code)
{
    // Code 255 gives 100 %, code 128 about 50.196 %.
    return static_cast<float>(code * 100 * (1.0 / 255.0));
}

std::uint8_t PercentToPwmCode(double percent)
{
    // Halves go to the even neighbour (the default rounding mode), e.g. 3799.5 -> 3800.
    const auto hundredths = static_cast<long long>(std::nearbyint(percent * 255.0));
    // Integer division truncates: once rounding has produced 12800, code 128 comes back as 128.
    // For 0 to 100 percent the quotient stays within 0..255.
    return static_cast<std::uint8_t>(hundredths / 100);
}

double TimeCodeToSeconds(int code)
{
    // Code 9 is 0.918 s; code 255 is 26.01 s.
    return code * 0.102;
}

std::uint8_t SecondsToTimeCode(double seconds)
{
    // Rounding to single precision first absorbs the error of 0.102: code 9 is 0.918 s and must
    // come back as 9, not 8.
    const auto codes = static_cast<float>(seconds * kTimeCodesPerSecond);
    // The float rounding turns about 8.99999 into 9.0 before truncation, so 0.918 s gives code 9.
    return static_cast<std::uint8_t>(static_cast<long long>(codes));
}

int SsrNarrowTravel(int travel)
{
    // The product is truncated toward zero: a travel of 100 gives 40.
    return static_cast<int>(travel * kSsrNarrowFactor);
}

int SsrWidenTravel(int travel)
{
    return static_cast<int>(travel * kSsrWidenFactor);
}
