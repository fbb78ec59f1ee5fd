/*
 * Reduces a text style to the fields that decide whether two styles can share an atlas.
 */
#include "text/fonts/atlases/GlyphTextureKey.h"

#include "text/fonts/engine/CacheKeys.h"

namespace Vyx::Text
{

void GlyphTextureKey::SetStyle(const TextStyle& style)
{
    // Weight 500 does not count as bold; 501 does.
    Bold = style.Weight > 500;
    Italic = style.Italic;
    Underline = style.Underline;
    Strikethrough = style.Strikethrough;
    Overline = style.Overline;
    Size = RoundedSize(style.Height);
    // A rotation of 45 degrees is kept as 450.
    Orientation = SaturatedInt(style.Orientation * 10.0f);
    Escapement = SaturatedInt(style.Escapement * 10.0f);
    Face = style.Typeface;
}

bool GlyphTextureKey::operator==(const GlyphTextureKey& o) const
{
    return Face == o.Face && Bold == o.Bold && Italic == o.Italic && Size == o.Size &&
           Orientation == o.Orientation && Escapement == o.Escapement;
}

} // namespace Vyx::Text
