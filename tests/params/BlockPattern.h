#pragma once

#include "params/ParamBlock.h"

// A block whose every byte differs from its neighbours, so that a byte written by mistake shows.
inline ParamBlockBytes patternBlock()
{
    ParamBlockBytes block{};
    for (int i = 0; i < kParamBlockSize; ++i)
        block[i] = static_cast<std::uint8_t>(0x5A ^ (i * 37));
    return block;
}
