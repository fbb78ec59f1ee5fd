#include "pipeline/agents/TextureAgent.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/ExactClass.h"
#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/LODTexture.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureFunction.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
[[gnu::always_inline]] inline EAgentControl TextureAgent::VisitItems(Devices::ADrawContext& dc,
                                                                      TraversalState* state,
                                                                      const Devices::EffectInstance*& bare)
{
    if (!state->RenderNode())
        return eContinue;
    Devices::ListOfRenderables& items = state->RenderItems();
    const int n = items.Count();
    for (int i = 0; i < n; ++i)
    {
        Devices::IRenderItem* item = items[i];
        Devices::EffectInstance* e = item ? item->EffectInst() : nullptr;
        if (!e || e == bare)
            continue;
        bare = VisitEffect(dc, state, item, e);
    }
    return eContinue;
}

[[gnu::noinline]] const Devices::EffectInstance* TextureAgent::VisitEffect(Devices::ADrawContext& dc,
                                                                          TraversalState* state,
                                                                          Devices::IRenderItem* item,
                                                                          Devices::EffectInstance* effect)
{
    // Only the texture parameters are visited, which the set keeps apart:
    // effects without any (most solid and line effects) cost nothing here,
    // nor do parameters holding no texture instance (a solid effect's
    // unused texture).
    bool textures = false;
    for (Devices::AParameter* p : effect->Parameters().TextureParameters())
        if (Devices::TextureInstance* ti = p->AsTexture())
        {
            RealizeTexture(dc, ti, state->TextureLOD(), item->RenderGeometry(), effect);
            textures = true;
        }
    // Nothing but the item loop runs between the items of a run: an effect
    // without textures stays so until a texture is realized.
    return textures ? nullptr : effect;
}

[[gnu::always_inline]] inline EAgentControl
TextureAgent::VisitState(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    const Devices::EffectInstance* bare = nullptr;
    return VisitItems(dc, state, bare);
}

EAgentControl TextureAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator** it)
{
    return VisitState(dc, state, it);
}

int TextureAgent::VisitRun(Devices::ADrawContext& dc, TraversalState* const* states, int count,
                           EAgentControl* results, Objects::IWorldIterator** subIterators)
{
    if (!IsExactly<TextureAgent>(*this))
        return AAgent::VisitRun(dc, states, count, results, subIterators);
    // The items of a run mostly share one effect: one without textures is
    // looked at once.
    const Devices::EffectInstance* bare = nullptr;
    for (int i = 0; i < count; ++i)
        results[i] = VisitItems(dc, states[i], bare);
    return count;
}

namespace
{
// The level lod of an image: at most 2^lod texels a side (nearest texels),
// never larger than the image.
Devices::ASimpleTexture* LevelOf(Devices::ASimpleTexture& image, int lod)
{
    const int side = lod >= 30 ? (1 << 30) : (1 << lod);
    const int w = std::min(image.Width(), side);
    const int h = std::min(image.Height(), side);
    const int bytes = Devices::ATarget::BytesPerPixel(image.Format());
    if (w <= 0 || h <= 0 || bytes <= 0)
        return nullptr;
    std::vector<uint8_t> texels;
    try
    {
        texels.resize(size_t(w) * size_t(h) * size_t(bytes));
    }
    catch (...)
    {
        // Out of memory: no level is made now; the next visit at this level
        // tries again, and the texture keeps the levels it has.
        return nullptr;
    }
    const uint8_t* source = image.Texels();
    for (int y = 0; y < h; ++y)
    {
        const int sy = int((int64_t(y) * image.Height()) / h);
        for (int x = 0; x < w; ++x)
        {
            const int sx = int((int64_t(x) * image.Width()) / w);
            std::memcpy(&texels[(size_t(y) * size_t(w) + size_t(x)) * size_t(bytes)],
                        source + (size_t(sy) * size_t(image.Width()) + size_t(sx)) * size_t(bytes),
                        size_t(bytes));
        }
    }
    auto* level = new (std::nothrow) Devices::ASimpleTexture(w, h, image.Format(), texels.data());
    if (level && !level->IsValid())
    {
        delete level;
        return nullptr;
    }
    if (level)
        level->LODNumber(lod);
    return level;
}
} // namespace

void TextureAgent::RealizeTexture(Devices::ADrawContext& dc, Devices::TextureInstance* ti, int lod,
                                  Devices::IRenderGeom* geometry, Devices::EffectInstance* effect)
{
    if (!ti)
        return;
    Devices::ARenderTexture* texture = ti->TheTexture();
    if (!texture)
    {
        // A texture made from the instance's function, at the builder's
        // own size.
        std::lock_guard<std::mutex> lock(mLevelLock);
        if (!ti->TheTexture())
            Devices::BuildProceduralTexture(dc.VirtualDevice(), ti, geometry, effect, {-1, -1, -1});
        return;
    }
    Devices::LODTexture* lt = texture->AsLODTexture();
    if (!lt)
        return;
    if (!lt->HasLOD(lod))
    {
        std::lock_guard<std::mutex> lock(mLevelLock);
        if (!lt->HasLOD(lod))
        {
            const wchar* file = lt->GetFileName();
            if (file && file[0] && lod != 0)
            {
                Devices::DevCacheManager* caches =
                    dc.VirtualDevice() ? &dc.VirtualDevice()->Caches() : Devices::Sys::Caches();
                Devices::ASimpleTexture* image = caches ? caches->Textures().Acquire(Intern(file)) : nullptr;
                if (Devices::ASimpleTexture* level = image ? LevelOf(*image, lod) : nullptr)
                    if (!lt->AddLOD(level))
                        delete level;
            }
            else if (!file || !file[0])
            {
                // Without a file the level is built from the instance's
                // function, 2^lod texels a side (512 for a negative
                // level), and the instance samples the LOD texture again.
                const int side = lod < 0 ? 512 : (lod >= 14 ? Devices::kProceduralMaxSide : 1 << lod);
                Objects::AutoPtr<Devices::ARenderTexture> keep(texture);
                if (Devices::BuildProceduralTexture(dc.VirtualDevice(), ti, geometry, effect,
                                                    {side, side, 1}))
                    if (auto* level = dynamic_cast<Devices::ASimpleTexture*>(ti->TheTexture()))
                    {
                        level->LODNumber(lod);
                        lt->AddLOD(level);
                    }
                ti->TheTexture(texture);
            }
        }
    }
    lt->StampLOD(lod, Devices::Sys::FrameStamp());
}

} // namespace Graphics
} // namespace Vyx
