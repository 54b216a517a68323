#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

// A servo as the simulated adapter sees it: identity, 95-byte parameter memory with its factory
// copy, and a bootloader with an emulated flash.
struct SimServo {
    static constexpr int kBlockSize = 95;
    static constexpr std::uint32_t kFlashSize = 0x10000;

    std::uint8_t typeCode = 3;
    std::array<std::uint8_t, 3> version{0x01, 0x0E, 0x05};
    std::array<std::uint8_t, kBlockSize> memory{};
    std::array<std::uint8_t, kBlockSize> factory{};

    // Bootloader identity: the greeting's four-character version text and the two-byte model id.
    std::array<char, 4> bootVersion{'V', '1', '.', '3'};
    std::array<std::uint8_t, 2> modelId{0x85, 0x01};
    // Emulated flash; erased bytes read 0xFF.
    std::vector<std::uint8_t> flash = std::vector<std::uint8_t>(kFlashSize, 0xFF);
    // Erase frames received, as their two erase bytes.
    std::vector<std::array<std::uint8_t, 2>> erases;
    // Bytes written by data frames: address -> value (the flash shows them too).
    std::map<std::uint32_t, std::uint8_t> written;
    bool leftBootloader = false;
    // A faulty servo: it acknowledges block writes but keeps its memory as it was.
    bool ignoresBlockWrites = false;

    // Family presets with a plausible factory block, a name and a production date.
    static SimServo family850();
    static SimServo family855();
    static SimServo family760();
    static SimServo unknown(std::uint8_t typeCode);

    void setName(const char* name);
    void setProductionDate(int year, int month, int day);
};
