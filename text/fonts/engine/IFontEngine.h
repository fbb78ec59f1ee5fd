#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "text/fonts/devices/FontRecords.h"
#include "text/fonts/outlines/TTGlyphOutline.h"
#include "text/styles/TextString.h"

namespace Vyx::Text
{
class TTRawGlyph;

// What the text subsystems ask of fonts, by style key. Results are text
// statuses: 1 success, 0 failure.
class VYX_GRAPHICS_API IFontEngine
{
public:
    virtual ~IFontEngine() = default;
    virtual uint32_t AcquireGlyphFullSize(uint32_t, int&) { return 0; }
    // The glyph metrics and one outline per glyph.
    virtual uint32_t Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, GlyphMetricsList& metrics,
                             TTGlyphOutlineList<float>& outlines) = 0;
    // count - 1 kerning values for consecutive glyphs.
    virtual uint32_t Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices, int* kerning) = 0;
    virtual uint32_t Acquire(uint32_t styleKey, const Objects::_ArrayList<uint16_t>& indices,
                             GlyphMetricsList& metrics) = 0;
    virtual uint32_t Acquire(uint32_t styleKey, FontMetrics& metrics) = 0;
    virtual uint32_t AcquireTTRawGlyph(uint32_t styleKey, uint16_t glyphIndex, TTRawGlyph& glyph) = 0;
    virtual uint32_t GetGlyphIndicesW(uint32_t, const TextString&, uint16_t*) { return 0; }
};

} // namespace Vyx::Text
