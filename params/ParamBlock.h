#pragma once

#include <array>
#include <cstdint>

// The servo's 95-byte parameter block, exactly as the servo holds it from address 0.
inline constexpr int kParamBlockSize = 95;
using ParamBlockBytes = std::array<std::uint8_t, kParamBlockSize>;
