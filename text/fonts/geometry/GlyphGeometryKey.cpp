/*
 * Builds and hashes the key that geometry sets are stored under.
 */
#include "text/fonts/geometry/GlyphGeometryKey.h"

#include "text/fonts/engine/CacheKeys.h"
#include "text/settings/TextGlobalSetting.h"

namespace Vyx::Text
{

void GlyphGeometryKey::SetStyle(const TextStyle& style, int mode, bool exactSize)
{
    // The base call comes first, because the shared size must replace whatever Size it took from
    // the style.
    GlyphTextureKey::SetStyle(style);
    if (!exactSize)
        Size = int32_t(TextGlobalSetting::GetRenderingSetting().MaximumResolution());
    Mode = mode;
}

uint32_t GlyphGeometryKey::Hash() const
{
    uint32_t h = 0x811C9DC5u;
    for (int i = 0; i < Face.Length(); ++i)
        h = (h * 16777619u) ^ uint32_t(Face[i]);
    h = h + uint32_t((Italic ? 1 : 0) | (Bold ? 2 : 0)) * uint32_t(Size);
    // The mask keeps the value within 31 bits before the final mixing step.
    h = ((uint32_t(Mode) ^ 0xDEADBEEFu) + h) & 0x7FFFFFFFu;
    return ParkMillerStep(h);
}

} // namespace Vyx::Text
