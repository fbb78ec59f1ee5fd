#pragma once

#include "foundation/Export.h"

namespace Vyx::Graphics
{
// The constant offsets of the jitter and line-extension fragments: 1024
// values between 0 and 1, read at a running index taken AND 1023; an entry e
// gives the offset (e - 0.5) x delta.
constexpr int kJitterTableSize = 1024;
VYX_GRAPHICS_API extern const float JitterTable[kJitterTableSize];

inline float JitterEntry(unsigned index)
{
    return JitterTable[index & (kJitterTableSize - 1)];
}
} // namespace Vyx::Graphics
