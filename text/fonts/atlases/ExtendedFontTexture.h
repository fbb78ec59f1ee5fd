#pragma once

#include "text/fonts/atlases/FontTexture.h"

namespace Vyx::Text
{

// A page for glyphs too large for a tile: untiled, with its own packing
// cursor. Glyphs reach it only through the base class's append with that
// cursor; the virtual entry points for styles and glyphs refuse.
class VYX_GRAPHICS_API ExtendedFontTexture : public FontTexture
{
public:
    bool Initialize(Devices::AVirtualDevice* device, bool tiled, int width, int height, int mipLevels,
                    Objects::EFormat format, const Objects::KString& name, const void* data) override;
    int NewTextStyleInTexture(FontTextureAppender&, int) override { return 0; }
    int AppendRasterizedGlyph(uint32_t, const std::vector<IFontDevice*>&, int, FontTextureAppender&, GlyphMetrics&,
                              GlyphInfoTexture&) override
    {
        return eFailed;
    }
    FontTextureAppender& Appender() { return mAppender; }

private:
    FontTextureAppender mAppender;
};

} // namespace Vyx::Text
