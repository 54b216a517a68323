#pragma once

#include "params/ParamBlock.h"

#include <random>

// A block whose every byte differs from its neighbours, so that a byte written by mistake shows.
inline ParamBlockBytes patternBlock()
{
    ParamBlockBytes block{};
    for (int i = 0; i < kParamBlockSize; ++i)
        block[i] = static_cast<std::uint8_t>(0x5A ^ (i * 37));
    return block;
}

// A block of random bytes: every bit and field combination turns up over enough of them.
inline ParamBlockBytes randomBlock(std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    ParamBlockBytes block{};
    for (auto& x : block)
        x = static_cast<std::uint8_t>(byte(rng));
    return block;
}
