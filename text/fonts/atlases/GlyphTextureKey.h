#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Text
{

// A font style inside a glyph-texture sub-cache: weight class, slant,
// rounded size, rotations in tenths of a degree and the face. Decorations are
// kept but not compared, so styles differing only in them share an atlas.
struct VYX_GRAPHICS_API GlyphTextureKey
{
    GlyphTextureKey() = default;
    explicit GlyphTextureKey(const TextStyle& style) { SetStyle(style); }
    void SetStyle(const TextStyle& style);
    bool operator==(const GlyphTextureKey& o) const;
    bool operator!=(const GlyphTextureKey& o) const { return !(*this == o); }

    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    bool Overline = false;
    int32_t Size = 0;
    int32_t Orientation = 0;
    int32_t Escapement = 0;
    TextString Face;
};

} // namespace Vyx::Text
