/*
 * Helpers for the renderable generators: packing colours, looking up styles and run metrics,
 * writing quads and asking a node's callback for an effect instance. Lookups answer with a default
 * style, null or an empty pointer instead of failing, so callers must test the pointers.
 */
#include "text/render/generators/GeneratorSupport.h"

#include <cstring>

#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/Sys.h"
#include "text/fonts/system/TrueTypeTextRunMetrics.h"
#include "text/model/ATextRun.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text::GeneratorSupport
{

int32_t ColorValue(const vec4<float>& color)
{
    // The cast truncates, so 0.5 becomes 127, and the mask keeps the low byte, so a component
    // above 1 wraps instead of saturating.
    const uint32_t r = uint32_t(int(color.x * 255.0f)) & 0xFF, g = uint32_t(int(color.y * 255.0f)) & 0xFF;
    const uint32_t b = uint32_t(int(color.z * 255.0f)) & 0xFF, a = uint32_t(int(color.w * 255.0f)) & 0xFF;
    // Opaque red packs to 0xFF000000 + 0xFF0000, which reads as -65536 when signed.
    return int32_t((a << 24) | (r << 16) | (g << 8) | b);
}

TextStyle StyleOf(uint32_t key)
{
    TextStyleCache* styles = TextStyleCache::Instance();
    return styles->IsValidKey(key) ? styles->Value(key) : TextStyle();
}

ATextRunMetrics* UsableAnyMetrics(const ATextRun& run)
{
    ATextRunMetrics* m = run.TextRunMetrics();
    if (!m || !m->TestFlags(ATextRunMetrics::IndicesAcquired) || !m->TestFlags(ATextRunMetrics::ExtentsComputed))
        return nullptr;
    return m;
}

TrueTypeTextRunMetrics* UsableMetrics(const ATextRun& run)
{
    ATextRunMetrics* m = UsableAnyMetrics(run);
    return m && m->Type() == 1 ? static_cast<TrueTypeTextRunMetrics*>(m) : nullptr;
}

float* AppendQuad(float* out, const float* v0, const float* v1, const float* v2, const float* v3, int stride,
                  bool reverse)
{
    // Asking for reverse flips the device's winding, so two calls with opposite values give both
    // faces of a quad.
    const bool ccw = Devices::Sys::FrontIsCounterClockwise() != reverse;
    const float* order[6] = {v0, v1, v2, v0, v2, v3};
    if (ccw)
    {
        // The triangles become v0 v2 v1 and v0 v3 v2, keeping the same diagonal.
        order[1] = v2, order[2] = v1, order[4] = v3, order[5] = v2;
    }
    for (const float* v : order)
    {
        std::memcpy(out, v, sizeof(float) * size_t(stride));
        out += stride;
    }
    // Points just past the six vertices written, ready for the next quad; out needs room for 6 *
    // stride floats.
    return out;
}

Objects::AutoPtr<Devices::EffectInstance> FromCallback(ATextNode* node, Devices::IRenderEffect* effect,
                                                       const Objects::KString& key, Devices::AVirtualDevice* device)
{
    Objects::AutoPtr<Devices::EffectInstance> supplied;
    // A callback that returns false counts as supplying nothing, even if it filled the pointer.
    if (!node || !node->EffectInstanceCallback() ||
        !node->EffectInstanceCallback()(node, effect, &key, device, &supplied))
        return Objects::AutoPtr<Devices::EffectInstance>();
    return supplied;
}

} // namespace Vyx::Text::GeneratorSupport
