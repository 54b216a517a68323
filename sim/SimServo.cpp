/*
 * Builds the preset servos a simulated adapter can hold. family850 fills a full factory block and
 * copies it into memory, and the other presets start from that servo and change a few fields.
 * family855 edits memory and then copies it over factory, so both still match. setName and
 * setProductionDate write the same bytes into memory and factory, so the factory copy keeps the
 * identity too.
 */
#include "sim/SimServo.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes the value high byte first: put16(b, 10, 200) sets b[10] to 0 and b[11] to 200.
void put16(std::array<std::uint8_t, SimServo::kBlockSize>& b, int at, int value)
{
    b[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    b[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

// A factory block of the full layout: 900~2100 us, travel 120, centred, damping 200,
// PWM 230, sensitivity "High", soft start and overload protection on with three levels.
std::array<std::uint8_t, SimServo::kBlockSize> factoryBlock850()
{
    std::array<std::uint8_t, SimServo::kBlockSize> b{};
    // Every byte gets the pattern first, and the writes below overwrite only their own fields;
    // index 10 gets 0x30 + 70 % 64 = 0x36 before put16 replaces it.
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(0x30 + (i * 7) % 64); // reserved bytes with a recognisable pattern
    put16(b, 0, 12862);
    put16(b, 2, 5512);
    b[4] = 120;
    b[5] = 120;
    b[6] = 128;
    put16(b, 10, 200);
    b[12] = 0x20;
    b[15] = 210;
    b[17] = 230;
    b[18] = 230;
    b[19] = 230;
    b[37] = 0x80 | 0x40 | 0x10;
    b[38] = 0x00;
    put16(b, 39, 200);
    put16(b, 41, 200);
    put16(b, 43, 200);
    b[53] = 153;
    b[54] = 14;
    b[55] = 102;
    b[56] = 49;
    b[57] = 73;
    b[58] = 102;
    return b;
}

} // namespace

void SimServo::setName(const char* name)
{
    // Clearing all eight bytes first keeps a shorter name from leaving behind the tail of an
    // earlier one.
    for (std::size_t i = 0; i < 8; ++i)
        factory[64 + i] = memory[64 + i] = 0;
    // Longer names are cut to eight bytes, and an eight-byte name is stored with no terminating
    // zero.
    const std::size_t n = std::min<std::size_t>(std::strlen(name), 8);
    for (std::size_t i = 0; i < n; ++i)
        factory[64 + i] = memory[64 + i] = static_cast<std::uint8_t>(name[i]);
}

void SimServo::setProductionDate(int year, int month, int day)
{
    factory[48] = memory[48] = static_cast<std::uint8_t>(day);
    factory[49] = memory[49] = static_cast<std::uint8_t>(month);
    factory[50] = memory[50] = static_cast<std::uint8_t>(year - 2000);
}

SimServo SimServo::family850()
{
    SimServo s;
    s.typeCode = 3;
    s.version = {0x01, 0x0E, 0x05};
    s.factory = factoryBlock850();
    s.memory = s.factory;
    s.setName("SP*850");
    s.setProductionDate(2021, 5, 17);
    s.modelId = {0x85, 0x01};
    return s;
}

SimServo SimServo::family855()
{
    SimServo s = family850();
    s.typeCode = 4;
    s.version = {0x02, 0x0E, 0x01};
    s.memory[18] = 200;
    s.memory[37] = 0x02;
    s.memory[54] = 60;
    s.factory = s.memory;
    s.setName("SP*855");
    s.setProductionDate(2022, 3, 9);
    s.modelId = {0x85, 0x05};
    return s;
}

SimServo SimServo::family760()
{
    // Keeps the 850 block and production date unchanged, with only identity fields replaced.
    SimServo s = family850();
    s.typeCode = 2;
    s.version = {0x01, 0x0E, 0x00};
    s.setName("SP*760");
    s.modelId = {0x76, 0x00};
    return s;
}

SimServo SimServo::unknown(std::uint8_t typeCode)
{
    SimServo s = family850();
    s.typeCode = typeCode;
    return s;
}
