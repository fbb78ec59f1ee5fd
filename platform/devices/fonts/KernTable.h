#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{

// A kerning pair of glyph indices, in font units.
struct KernGlyphPair
{
    uint16_t left = 0;
    uint16_t right = 0;
    int16_t value = 0;
};

// Reads the horizontal format-0 pairs of a TrueType `kern` table (version
// 0). The table is outside input: every read is bounds-checked, and a
// table cut short yields the pairs read so far. False for a table too short
// for its header or of another version.
VYX_DEVICES_API bool ReadKernTable(const uint8_t* table, size_t length, std::vector<KernGlyphPair>& out);

} // namespace Vyx::Devices
