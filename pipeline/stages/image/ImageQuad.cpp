/*
 * Helpers for drawing one effect over a whole target. A caller binds its target, looks up effect
 * parameters by semantic to attach its textures, and then draws the quad. The helpers keep no
 * state of their own: the recorded render states stay in the setter that the caller passes in and
 * should keep between draws.
 */
#include "pipeline/stages/image/ImageQuad.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/states/StateSetter.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
namespace ImageQuad
{
void BindTarget(Devices::ADrawContext& context, Devices::ATarget* target)
{
    if (Devices::AVirtualDevice* device = context.VirtualDevice())
        device->BindTargets(1, &target, nullptr, false, true);
}

int IndexOfSemantic(Devices::EffectInstance* effect, Objects::UString* semantic)
{
    if (!effect || !effect->Effect())
        return -1;
    return effect->Effect()->Parameters().IndexOfSemantic(semantic);
}

void Draw(Devices::ADrawContext& context, Devices::StateSetter& states, Devices::EffectInstance* effect)
{
    Devices::AVirtualDevice* device = context.VirtualDevice();
    if (!device)
        return;
    if (!states.CommitIfValid(false))
    {
        Devices::ABaseRenderState* quad =
            device->Caches().RenderStates().Acquire(Objects::Intern(u"FillNoZNoBlendNoCull"));
        // Only the depth-stencil part of the cached state is taken over. If the cache gives none,
        // the setter is committed without it.
        if (quad)
            states.SetDepthStencilState(quad->DepthStencilState(), true);
        states.CommitNewStates();
    }
    device->BeginDraw();
    if (Devices::Sys::mDrawManager)
        Devices::Sys::mDrawManager->DrawScreenQuad(context, true, effect, 0.0f, false);
    device->EndDraw(false);
    // Undoes the commit above, on the recorded and the reused path alike.
    states.RestorePreviousState();
}
} // namespace ImageQuad
} // namespace Graphics
} // namespace Vyx
