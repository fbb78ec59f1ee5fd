#pragma once

#include "foundation/Export.h"
#include "platform/objects/geometry/Box2.h"
#include "text/fonts/devices/FontRecords.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Text
{
class TTRawGlyph;

// Measures text without a text node, through the text system's font engine
// (TrueType and shape-font styles take separate paths). Every function
// answers true when it measured; nothing is reported.
class VYX_GRAPHICS_API TextUtilities
{
public:
    // Boxes (either may be null) and per-character advances (may be null,
    // in the units of the glyph metrics used) of a string. False, with the
    // boxes written, when a character is missing from the face.
    static bool GetTextExtents(const TextStyle& style, bool unitScale, bool tightSpacing, bool horizontal,
                               const TextString& text, float scale, int inkMode, bool nodeKerning,
                               Objects::_Box2* extentBox, Objects::_Box2* inkBox, float* advances);
    static bool GetCharWidthW(const TextStyle& style, bool unitScale, bool inkOnly, char16_t c, float widthFactor,
                              float& width);
    static bool GetGlyphMetrics(const TextStyle& style, char16_t c, GlyphMetrics& metrics);
    static bool GetGlyphOutlineW(const TextStyle& style, char16_t c, TTRawGlyph& glyph);
    static bool GetFontMetrics(const TextStyle& style, FontMetrics& metrics);
    static bool GetFontEmSquareSize(const TextStyle& style, int& size);
    static bool EnumFontsW(TextStyle::CharSetType charset, Objects::KString* face, FontBasicInfoList& list);
    static bool EnumAllFonts(FontBasicInfoList& list);
    static bool HeightToCapHeight(const TextStyle& style, float height, float& capHeight);
    static bool CapHeightToHeight(const TextStyle& style, float capHeight, float& height);
};

} // namespace Vyx::Text
