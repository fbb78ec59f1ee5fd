#pragma once

#include <cstdint>

#include "platform/devices/textures/SimpleTexture.h"

namespace Vyx::Text
{

// Where one glyph lies in an atlas page: its box in normalized page
// coordinates (left, top, right, bottom), the page texture (held; null when
// the glyph has no pixels or could not be placed) and the height of the
// level-0 style that rasterized it.
struct GlyphInfoTexture
{
    GlyphInfoTexture() = default;
    explicit GlyphInfoTexture(int) {}
    GlyphInfoTexture(const GlyphInfoTexture& o) { *this = o; }
    GlyphInfoTexture& operator=(const GlyphInfoTexture& o)
    {
        if (this == &o)
            return *this;
        for (int i = 0; i < 4; ++i)
            Box[i] = o.Box[i];
        SetTexture(o.Texture);
        RasterSize = o.RasterSize;
        return *this;
    }
    ~GlyphInfoTexture() { SetTexture(nullptr); }

    void SetTexture(Devices::ASimpleTexture* texture)
    {
        if (texture)
            texture->AddRef();
        Devices::ASimpleTexture* old = Texture;
        Texture = texture;
        if (old)
            old->ReleaseRef();
    }

    float Box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Devices::ASimpleTexture* Texture = nullptr;
    int32_t RasterSize = 0;
};

} // namespace Vyx::Text
