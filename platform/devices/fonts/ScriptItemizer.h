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
    bool complex = false;
    bool rightToLeft = false;
};

// Divides text into items by Unicode script (HarfBuzz's character
// properties). Characters common to all scripts (spaces, digits,
// punctuation) and combining marks join the item before them, or the first
// real script after them at the start of the text; but neutral characters
// (spaces and punctuation) between items of opposite directions, or between
// an item not of the paragraph's direction and the paragraph's start or
// end, take the paragraph's direction (UAX #9, rules N1 and N2): they join
// the neighbour of that direction, or form an item of the common script.
// Surrogate pairs are one character and never split. Stateless: any thread
// may call.
class VYX_DEVICES_API ScriptItemizer
{
public:
    static void Itemize(const char16_t* text, uint32_t count, std::vector<ScriptItem>& out,
                        bool rightToLeftParagraph = false);
    // The script of one character (the common script for spaces and the like).
    static uint32_t ScriptOf(uint32_t character);
    // Scripts whose glyphs need shaping: joining, reordering or stacking.
    static bool IsComplex(uint32_t script);
    static bool IsRightToLeft(uint32_t script);
    // True when any character of the text is in a complex script.
    static bool HasComplex(const char16_t* text, uint32_t count);
    // The script tags of the common and inherited scripts.
    static uint32_t CommonScript();
    static uint32_t InheritedScript();

private:
    static void ResolveNeutrals(const char16_t* text, std::vector<ScriptItem>& items, bool rightToLeftParagraph);
};

} // namespace Vyx::Devices
