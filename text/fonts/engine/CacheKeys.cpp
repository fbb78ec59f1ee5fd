/*
 * Builds cache keys from a text style and hashes the glyph key, so that heights rounding to one
 * size, and weights on one side of 500, share an entry.
 */
#include "text/fonts/engine/CacheKeys.h"

namespace Vyx::Text
{

FontMetricsKey::FontMetricsKey(const TextStyle& style)
    : Typeface(style.Typeface), Size(RoundedSize(style.Height)), Bold(style.Weight > 500), Italic(style.Italic),
      Underline(style.Underline), Strikethrough(style.Strikethrough), Overline(style.Overline)
{
}

// Angles are cut to whole tenths: 12.34 becomes 123.
GlyphMetricsCacheKey::GlyphMetricsCacheKey(const TextStyle& style)
    : Typeface(style.Typeface), Size(RoundedSize(style.Height)), Bold(style.Weight > 500), Italic(style.Italic),
      Orientation(SaturatedInt(style.Orientation * 10.0f)), Escapement(SaturatedInt(style.Escapement * 10.0f))
{
}

uint32_t GlyphMetricsCacheKey::Hash() const
{
    uint32_t h = 0x811C9DC5u;
    for (const wchar* c = Typeface.TextData(); *c; ++c)
        h = (h * 16777619u) ^ uint32_t(*c);
    // Bold and italic fill separate bits, giving 0 to 3.
    const uint32_t bits = uint32_t(Italic) | (uint32_t(Bold) * 2u);
    const uint32_t v = ((uint32_t(Size) ^ 0xDEADBEEFu) + (h + bits)) & 0x7FFFFFFFu;
    return ParkMillerStep(v);
}

} // namespace Vyx::Text
