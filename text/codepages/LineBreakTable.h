#pragma once

#include <cstdint>

namespace Vyx::Text
{

// Line-breaking classes of the characters (generated from ICU's line-break
// property by tools/unicode/generate.sh): one byte per character below
// U+3200, then ranges without gaps up to U+10FFFD.
constexpr int kLineBreakTableSize = 0x3200;

struct LineBreakRange
{
    int32_t Start;
    int32_t End;
    int32_t Class;
};

extern const uint8_t kLineBreakClassesLow[kLineBreakTableSize];
extern const LineBreakRange kLineBreakRanges[];
extern const int kLineBreakRangeCount;

} // namespace Vyx::Text
