#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/Export.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Text
{

// One step of the Park-Miller generator, the mixing step of every font-cache
// hash.
inline uint32_t ParkMillerStep(uint32_t v)
{
    const int32_t s = int32_t(v & 0x7FFFFFFF);
    int32_t r = 16807 * (s % 127773) - 2836 * (s / 127773);
    if (r < 0)
        r += 0x7FFFFFFF;
    return uint32_t(r);
}

// Hash of integer keys: glyph indices, character codes, style keys.
struct IntegerKeyHash
{
    size_t operator()(uint32_t key) const { return ParkMillerStep((key ^ 0xDEADBEEFu) & 0x7FFFFFFFu); }
};

// Hash of a kerning pair key (first index in the low 16 bits).
struct KerningPairHash
{
    size_t operator()(uint32_t key) const
    {
        const uint32_t first = key & 0xFFFF, second = key >> 16;
        return ParkMillerStep((first * 65536u + second) & 0x7FFFFFFFu);
    }
};

// Style numbers (heights, tenths of degrees) as integers of a key. They come
// from markup and files: beyond the integers they saturate, and a value that
// is no number keys as 0.
inline int32_t SaturatedInt(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(v);
}

inline int32_t RoundedSize(float height) { return SaturatedInt(std::floor(height + 0.5f)); }

// The key of the font metrics cache. Decorations are stored, not compared.
struct FontMetricsKey
{
    FontMetricsKey() = default;
    explicit FontMetricsKey(const TextStyle& style);
    bool Matches(const FontMetricsKey& o) const
    {
        return Size == o.Size && Bold == o.Bold && Italic == o.Italic && Typeface == o.Typeface;
    }
    TextString Typeface;
    int32_t Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    bool Overline = false;
};

// The key of the glyph index, glyph metrics and kerning caches.
struct VYX_GRAPHICS_API GlyphMetricsCacheKey
{
    GlyphMetricsCacheKey() = default;
    explicit GlyphMetricsCacheKey(const TextStyle& style);
    explicit GlyphMetricsCacheKey(const wchar* face) : Typeface(face) {}
    bool operator==(const GlyphMetricsCacheKey& o) const
    {
        return Size == o.Size && Bold == o.Bold && Italic == o.Italic && Orientation == o.Orientation &&
               Escapement == o.Escapement && Typeface == o.Typeface;
    }
    // FNV-1 of the face, mixed with the size and style bits (orientation and
    // escapement are left out).
    uint32_t Hash() const;

    static GlyphMetricsCacheKey Empty() { return GlyphMetricsCacheKey(u"empty glyph metrics cache key"); }
    static GlyphMetricsCacheKey Deleted() { return GlyphMetricsCacheKey(u"deleted glyph metrics cache key"); }

    TextString Typeface;
    int32_t Size = 0;
    bool Bold = false;
    bool Italic = false;
    int32_t Orientation = 0;
    int32_t Escapement = 0;
};

struct GlyphMetricsCacheKeyHash
{
    size_t operator()(const GlyphMetricsCacheKey& key) const { return key.Hash(); }
};

} // namespace Vyx::Text
