#pragma once

#include <cstddef>
#include <cstdint>

#include "text/model/OwnedArray.h"

namespace Vyx::Text
{

// The buffer script itemization fills: the items' lengths, whether each is
// complex, and the platform's data of each item (ItemDataSize bytes). It
// holds Capacity items (200 at first, the length the layout cuts runs to)
// and grows when a text has more.
struct ScriptAttribute
{
    static constexpr uint32_t kInitialCapacity = 200;

    uint32_t ItemCount = 0;
    OwnedArray<uint16_t> ItemLengths;
    OwnedArray<uint8_t> ItemIsComplex;
    uint32_t Capacity = 0;
    uint32_t ItemDataSize = 0;
    OwnedArray<uint8_t> ItemData;

    // Allocates and zeroes for `capacity` items with a count of 1; false when
    // out of memory.
    bool Initialize(uint32_t itemDataSize, uint32_t capacity = kInitialCapacity);
    // Room for `items` items (the contents kept); false when out of memory.
    bool Reserve(uint32_t items);
    uint8_t* Item(uint32_t i) { return ItemData.data() + size_t(i) * ItemDataSize; }
    const uint8_t* Item(uint32_t i) const { return ItemData.data() + size_t(i) * ItemDataSize; }
};

// The buffer shaping fills: the glyph count, a second value (1), the glyph
// indices, the cluster map (for each character the first glyph of its
// cluster), a per-character value (1 where a cluster starts) and the
// platform's data of each glyph (GlyphDataSize bytes). It holds Capacity
// glyphs and characters and grows when a shaping gives more.
struct ClustersAttribute
{
    static constexpr uint32_t kInitialCapacity = 200;

    uint32_t GlyphCount = 0;
    uint32_t Second = 0;
    OwnedArray<uint16_t> Glyphs;
    OwnedArray<uint16_t> ClusterMap;
    OwnedArray<uint16_t> ClusterStarts;
    uint32_t Capacity = 0;
    uint32_t GlyphDataSize = 0;
    OwnedArray<uint8_t> GlyphData;

    // Allocates and zeroes for `capacity` glyphs and characters with both
    // leading values 1; false when out of memory.
    bool Initialize(uint32_t glyphDataSize, uint32_t capacity = kInitialCapacity);
    // Room for `count` glyphs and characters (the contents kept); false when
    // out of memory.
    bool Reserve(uint32_t count);
    uint8_t* Glyph(uint32_t i) { return GlyphData.data() + size_t(i) * GlyphDataSize; }
    const uint8_t* Glyph(uint32_t i) const { return GlyphData.data() + size_t(i) * GlyphDataSize; }
};

} // namespace Vyx::Text
