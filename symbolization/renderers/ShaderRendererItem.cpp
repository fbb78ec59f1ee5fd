/*
 * Draws a render item under its own depth and blend states. Draw saves both device states,
 * activates the two named ones, lets RenderItem::Draw do the drawing and pops the states in
 * reverse order. If the context has no device, it returns before anything is pushed or drawn.
 */
#include "symbolization/renderers/ShaderRendererItem.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics
{
Objects::UString* ShaderRendererItem::InterfaceID()
{
    static Objects::UString* id = Objects::Intern(u"Vyx.Graphics.ShaderRendererItem");
    return id;
}

void* ShaderRendererItem::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return RenderItem::GetInterface(id);
}

Objects::UString* ShaderRendererItem::ClassName()
{
    return InterfaceID();
}

void ShaderRendererItem::Draw(Devices::ADrawContext& context, bool makeActive)
{
    Devices::AVirtualDevice* device = context.VirtualDevice();
    if (!device)
        return;
    static Objects::UString* const kDepth = Objects::Intern(u"ZLessEqualNoW");
    static Objects::UString* const kBlend = Objects::Intern(u"BlendMultOver");
    device->PushDepthStencilState();
    device->PushBlendState();
    // A state that cannot be acquired is passed over and drawing goes on with the one in force;
    // the pops still match the pushes, which do not depend on it.
    if (Devices::ABaseRenderState* depth = Devices::AcquireRenderState(device, kDepth))
        depth->Activate(*device);
    if (Devices::ABaseRenderState* blend = Devices::AcquireRenderState(device, kBlend))
        blend->Activate(*device);
    RenderItem::Draw(context, makeActive);
    device->PopBlendState();
    device->PopDepthStencilState();
}
} // namespace Vyx::Graphics
