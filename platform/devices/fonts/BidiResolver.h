#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{

// The bidirectional classes of the Unicode Bidirectional Algorithm (UAX #9).
enum class BidiClass : uint8_t
{
    L,
    R,
    AL,
    EN,
    ES,
    ET,
    AN,
    CS,
    NSM,
    BN,
    B,
    S,
    WS,
    ON,
    LRE,
    LRO,
    RLE,
    RLO,
    PDF,
    LRI,
    RLI,
    FSI,
    PDI
};

// The Unicode Bidirectional Algorithm on one paragraph of UTF-16 text:
// explicit embeddings, overrides and isolates (rules X1 to X10), weak types
// (W1 to W7), bracket pairs (N0), the other neutrals (N1, N2) and the
// implicit levels (I1, I2), then L1 as if the paragraph were one line:
// segment separators (tabs), paragraph separators and the white space
// before them and at the paragraph's end take the paragraph's level. A
// surrogate pair is one character: both its units get its level. A line
// cut out of the paragraph resets its own trailing white space (L1) and
// orders its runs with VisualOrder (L2). Stateless: any thread may call.
class VYX_DEVICES_API BidiResolver
{
public:
    // The deepest embedding level.
    static constexpr uint8_t kMaxDepth = 125;

    static BidiClass ClassOf(uint32_t character);
    // True when the text holds a character that is right to left or opens
    // an explicit embedding, override or isolate: without one, every
    // character of a left-to-right paragraph is at level 0.
    static bool NeedsResolution(const char16_t* text, uint32_t count);
    // One level per unit; false when out of memory.
    static bool Resolve(const char16_t* text, uint32_t count, bool rightToLeft, std::vector<uint8_t>& levels);
    // Rule L2: the items (runs or characters) of one line from left to
    // right, as indices into `levels`: from the highest level down to the
    // lowest odd one, every stretch at that level or above is reversed.
    // False when out of memory.
    static bool VisualOrder(const uint8_t* levels, uint32_t count, std::vector<uint32_t>& order);
    // Whether a white-space character (class WS) or an isolate control,
    // which L1 moves to the paragraph's level at a line's end.
    static bool IsTrailingWhiteSpace(uint32_t character);
};

} // namespace Vyx::Devices
