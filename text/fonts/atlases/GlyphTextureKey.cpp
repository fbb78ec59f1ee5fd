#include "text/fonts/atlases/GlyphTextureKey.h"

#include <cmath>

namespace Vyx::Text
{

void GlyphTextureKey::SetStyle(const TextStyle& style)
{
    Bold = style.Weight > 500;
    Italic = style.Italic;
    Underline = style.Underline;
    Strikethrough = style.Strikethrough;
    Overline = style.Overline;
    Size = int32_t(std::floor(style.Height + 0.5f));
    Orientation = int32_t(style.Orientation * 10.0f);
    Escapement = int32_t(style.Escapement * 10.0f);
    Face = style.Typeface;
}

bool GlyphTextureKey::operator==(const GlyphTextureKey& o) const
{
    return Face == o.Face && Bold == o.Bold && Italic == o.Italic && Size == o.Size &&
           Orientation == o.Orientation && Escapement == o.Escapement;
}

} // namespace Vyx::Text
