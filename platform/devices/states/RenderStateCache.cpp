/*
 * Keeps render states by name and builds the known ones on first request. Acquire searches the
 * list under the lock, and on a miss makes the state and hands it to Add, which stores it with a
 * reference of the cache's own. The free functions choose between a device's cache and the
 * system-wide one. Names are matched by pointer in the cache and by text only when a state is
 * built.
 */
#include "platform/devices/states/RenderStateCache.h"

#include "platform/objects/model/AutoPtr.h"
#include <string>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
// Only target 0 is changed. With additive blending, a source of 1.0 with alpha 0.25 over 0.4 gives
// 0.25 + 0.3 = 0.55; the alpha source factor is one, so alpha over 0.5 gives 0.25 + 0.375 = 0.625.
void BlendOver(ABlendState& b)
{
    b.targets[0].enable = true;
    b.targets[0].source = eBlendSrcAlpha;
    b.targets[0].destination = eBlendInvSrcAlpha;
    b.targets[0].alphaSource = eBlendOne;
    b.targets[0].alphaDestination = eBlendInvSrcAlpha;
}

// Builds the named states the library asks for; null for another name.
ABaseRenderState* MakeNamedState(Vyx::Objects::UString* name)
{
    const std::u16string n = name->Text();
    ABaseRenderState* s = nullptr;
    // The kinds decide what Activate will touch; fields not set in a branch keep the defaults of
    // their state class and are applied with the rest of their kind.
    auto make = [&](EDeviceStateType kinds)
    {
        s = new ABaseRenderState(name, kinds);
        return s != nullptr;
    };
    if (n == u"ZAlways")
    {
        if (make(eStateDepthStencil))
            s->DepthStencilState().depthFunction = eCompareAlways;
    }
    else if (n == u"ZOff")
    {
        if (make(eStateDepthStencil))
        {
            s->DepthStencilState().depthEnable = false;
            s->DepthStencilState().depthWrite = false;
        }
    }
    else if (n == u"ZLessNoW" || n == u"ZLessEqualNoW")
    {
        if (make(eStateDepthStencil))
        {
            s->DepthStencilState().depthWrite = false;
            // Both names turn depth writes off and differ only in whether equal depth passes.
            s->DepthStencilState().depthFunction = n == u"ZLessNoW" ? eCompareLess : eCompareLessEqual;
        }
    }
    else if (n == u"FillNoCull" || n == u"FillNoCullScissor")
    {
        if (make(eStateRasterizer))
            s->RasterizerState().scissorEnable = n == u"FillNoCullScissor";
    }
    else if (n == u"FillCullCCW")
    {
        if (make(eStateRasterizer))
            s->RasterizerState().cullMode = eCullBack;
    }
    else if (n == u"FillCullFront")
    {
        if (make(eStateRasterizer))
            s->RasterizerState().cullMode = eCullFront;
    }
    else if (n == u"FillNoZNoBlendNoCull")
    {
        // With eStateAll the default blend state is applied as well, so blending left on by an
        // earlier state is replaced.
        if (make(eStateAll))
        {
            s->DepthStencilState().depthEnable = false;
            s->DepthStencilState().depthWrite = false;
        }
    }
    else if (n == u"FillZNoBlendCullCCW")
    {
        if (make(eStateAll))
            s->RasterizerState().cullMode = eCullBack;
    }
    else if (n == u"FillZBlendOverCullCCW" || n == u"FillZBlendOverCullCW")
    {
        if (make(eStateAll))
        {
            s->RasterizerState().cullMode = n == u"FillZBlendOverCullCCW" ? eCullBack : eCullFront;
            BlendOver(s->BlendState());
        }
    }
    else if (n == u"ColorOff" || n == u"ColorOn")
    {
        // The mask is set on every target, unlike BlendOver, which changes the first one. 15 has
        // the four low bits set, 0 none.
        if (make(eStateBlend))
            for (ABlendState::Target& t : s->BlendState().targets)
                t.writeMask = n == u"ColorOff" ? 0 : 15;
    }
    else if (n == u"BlendOff")
        make(eStateBlend);
    else if (n == u"BlendOver")
    {
        if (make(eStateBlend))
            BlendOver(s->BlendState());
    }
    else if (n == u"BlendAdd")
    {
        if (make(eStateBlend))
        {
            ABlendState::Target& t = s->BlendState().targets[0];
            t.enable = true;
            // Both factors are one, so alpha does not weight the colour: 0.5 over 0.3 gives 0.8.
            t.source = t.alphaSource = eBlendOne;
            t.destination = t.alphaDestination = eBlendOne;
        }
    }
    else if (n == u"BlendMultOver")
    {
        // The source multiplied by its alpha, over what is behind (as
        // "BlendOver"): a fragment of alpha 0 leaves the target as it was,
        // whatever its colour.
        if (make(eStateBlend))
            BlendOver(s->BlendState());
    }
    return s;
}
} // namespace

RenderStateCache::~RenderStateCache()
{
    // Gives back the one reference Add took for each stored state.
    for (ABaseRenderState* s : mStates)
        s->ReleaseRef();
}

bool RenderStateCache::Add(ABaseRenderState* state)
{
    if (!state || !state->Name())
        return false;
    // The lock spans search and insertion, so two simultaneous calls cannot store the same name
    // twice.
    std::lock_guard<std::mutex> guard(mLock);
    // Taken before the old entry is released: if the state is already stored and the cache holds
    // its last reference, the count goes 1, 2, 1 instead of reaching 0.
    state->AddRef();
    for (ABaseRenderState*& s : mStates)
        if (s->Name() == state->Name())
        {
            // A state with the same name replaces the stored one, which counts as success.
            s->ReleaseRef();
            s = state;
            return true;
        }
    try
    {
        mStates.push_back(state);
    }
    catch (...)
    {
        // Out of memory: the state is not added, its reference goes back and the caller hears false.
        state->ReleaseRef();
        return false;
    }
    return true;
}

ABaseRenderState* RenderStateCache::Acquire(Vyx::Objects::UString* name)
{
    if (!name)
        return nullptr;
    {
        // The inner scope frees the lock before Add is called below; Add locks the same
        // non-recursive mutex and would otherwise deadlock. The pointer returned carries no added
        // reference for the caller.
        std::lock_guard<std::mutex> guard(mLock);
        for (ABaseRenderState* s : mStates)
            if (s->Name() == name)
                return s;
    }
    Vyx::Objects::AutoPtr<ABaseRenderState> made = MakeNamedState(name);
    // Nothing is stored for an unknown name, so every further request for it reports the error
    // again.
    if (!made)
    {
        Sys::Error("Unknown render state name.", Vyx::OS::Utf16ToUtf8(name->Text()).c_str());
        return nullptr;
    }
    // The cache keeps the state; one it could not take goes with the holder.
    return Add(made) ? made.Get() : nullptr;
}

ABaseRenderState* AcquireRenderState(AVirtualDevice* device, Vyx::Objects::UString* name)
{
    // A device uses its own cache, so one name can yield different objects for different devices.
    // Without a device the system cache answers, or null if there is none.
    if (device)
        return device->Caches().RenderStates().Acquire(name);
    DevCacheManager* system = Sys::Caches();
    return system ? system->RenderStates().Acquire(name) : nullptr;
}

ABaseRenderState* AcquireRenderState(Vyx::Objects::UString* name)
{
    return AcquireRenderState(nullptr, name);
}

} // namespace Vyx::Devices
