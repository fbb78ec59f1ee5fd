#pragma once

#include <cstdint>

namespace Vyx::Devices
{

// The generated tables of BidiTable.cpp (tools/unicode/generate.sh): ranges of
// characters of one bidirectional class other than left to right, in code
// point order, and the paired brackets (type 1 opening, 2 closing) with
// their partners, in code point order.
struct BidiRange
{
    uint32_t First;
    uint32_t Last;
    uint8_t Class;
};
struct BidiBracket
{
    uint32_t Character;
    uint32_t Pair;
    uint8_t Type;
};

extern const BidiRange kBidiRanges[];
extern const int kBidiRangeCount;
extern const BidiBracket kBidiBrackets[];
extern const int kBidiBracketCount;

} // namespace Vyx::Devices
