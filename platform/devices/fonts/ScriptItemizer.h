#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{

// A stretch of text in one Unicode script.
struct ScriptItem
{
    uint32_t start = 0;  // first UTF-16 unit
    uint32_t length = 0; // UTF-16 units
    uint32_t script = 0; // ISO 15924 tag as HarfBuzz gives it
    // Shaped (a complex script, or right to left: mirrored brackets and
    // glyphs in visual order need the shaper).
    bool complex = false;
    bool rightToLeft = false; // an odd level
    uint8_t level = 0;        // bidirectional embedding level
};

// Divides text into items of one bidirectional level (BidiResolver: the
// Unicode Bidirectional Algorithm, so that neutrals take their direction by
// rules N0 to N2) and, within a level, of one Unicode script (HarfBuzz's
// character properties): characters common to all scripts (spaces, digits,
// punctuation) and combining marks join the item before them, or the first
// real script after them at the start of a level. Surrogate pairs are one
// character and never split. Stateless: any thread may call.
class VYX_DEVICES_API ScriptItemizer
{
public:
    // Text that is one paragraph of the given direction. False when out of
    // memory.
    static bool Itemize(const char16_t* text, uint32_t count, std::vector<ScriptItem>& out,
                        bool rightToLeftParagraph = false);
    // Text whose levels are known (one per unit, as BidiResolver gives
    // them).
    static void Itemize(const char16_t* text, uint32_t count, const uint8_t* levels, std::vector<ScriptItem>& out);
    // The script of one character (the common script for spaces and the like).
    static uint32_t ScriptOf(uint32_t character);
    // Scripts whose glyphs need shaping: joining, reordering or stacking.
    static bool IsComplex(uint32_t script);
    // True when any character of the text is in a complex script.
    static bool HasComplex(const char16_t* text, uint32_t count);
    // The script tags of the common and inherited scripts.
    static uint32_t CommonScript();
    static uint32_t InheritedScript();
};

} // namespace Vyx::Devices
