#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "text/fonts/atlases/GlyphTextureKey.h"

namespace Vyx::Text
{

// The key of a glyph geometry set: the fields of the texture key and the
// level-of-detail mode. Without exact size the size is the settings'
// MaximumResolution, so every height of a face shares one set.
struct VYX_GRAPHICS_API GlyphGeometryKey : GlyphTextureKey
{
    GlyphGeometryKey() = default;
    explicit GlyphGeometryKey(const wchar* face) { Face = face; }
    GlyphGeometryKey(const TextStyle& style, int mode, bool exactSize) { SetStyle(style, mode, exactSize); }
    void SetStyle(const TextStyle& style, int mode, bool exactSize);
    bool operator==(const GlyphGeometryKey& o) const
    {
        return GlyphTextureKey::operator==(o) && Mode == o.Mode;
    }
    bool operator!=(const GlyphGeometryKey& o) const { return !(*this == o); }
    uint32_t Hash() const;

    static GlyphGeometryKey Empty() { return GlyphGeometryKey(u"empty font glyph key"); }
    static GlyphGeometryKey Deleted() { return GlyphGeometryKey(u"deleted font glyph key"); }

    int32_t Mode = 0;
};

struct GlyphGeometryKeyHash
{
    size_t operator()(const GlyphGeometryKey& key) const { return key.Hash(); }
};

} // namespace Vyx::Text
