#pragma once

#include "foundation/Export.h"
#include "platform/objects/geometry/Box2.h"
#include "platform/objects/containers/ListBase.h"
#include "text/fonts/devices/FontRecords.h"
#include "text/fonts/system/FontSubstitutionInfo.h"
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
    // The stretches of a string that the style's face cannot show and the
    // faces font substitution gives them (empty when the face shows it all).
    // False when the string cannot be measured or substitution fails (it
    // needs the substitution setting's first flag).
    static bool CheckIfAllCharSupport(const TextStyle& style, const TextString& text,
                                      Objects::_ArrayList<FontSubstitutionInfo>& infos);
};

} // namespace Vyx::Text
