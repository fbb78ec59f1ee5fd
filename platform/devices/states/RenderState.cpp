/*
 * Gives render states their interface identity and applies them to a device, either directly or
 * through a draw context.
 */
#include "platform/devices/states/RenderState.h"

#include <string>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* ABaseRenderState::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ABaseRenderState");
    return id;
}

void* ABaseRenderState::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* ABaseRenderState::ClassName()
{
    return InterfaceID();
}

void ABaseRenderState::Activate(AVirtualDevice& device) const
{
    // Each bit is tested separately, so kinds 5 (1 | 4) sets rasterizer and blend and leaves the
    // device's depth-stencil state alone.
    if (mKinds & eStateRasterizer)
        device.SetRasterizerState(mRaster);
    if (mKinds & eStateDepthStencil)
        device.SetDepthStencilState(mDepth);
    if (mKinds & eStateBlend)
        device.SetBlendState(mBlend);
}

void ABaseRenderState::Activate(ADrawContext& context, bool) const
{
    // A context without a device makes this a silent no-op. The unnamed flag has no influence.
    if (AVirtualDevice* device = context.VirtualDevice())
        Activate(*device);
}

} // namespace Vyx::Devices
