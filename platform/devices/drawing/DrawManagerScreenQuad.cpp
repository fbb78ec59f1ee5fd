// Full-screen quads with or without the default states of full-screen passes.

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"

namespace Vyx::Devices
{

void DrawManager::DrawScreenQuad(ADrawContext& context, bool, EffectInstance* instance, float,
                                 bool useDefault)
{
    AVirtualDevice* device = context.VirtualDevice();
    if (!device || !instance)
        return;
    if (!useDefault)
    {
        DrawScreenQuad(context, instance);
        return;
    }
    device->PushBlendState();
    device->PushRasterizerState();
    device->PushDepthStencilState();
    device->SetBlendState(ABlendState());
    ARasterizerState raster;
    raster.cullMode = eCullNone;
    raster.scissorEnable = false;
    device->SetRasterizerState(raster);
    ADepthStencilState depth;
    depth.depthEnable = false;
    depth.depthWrite = false;
    device->SetDepthStencilState(depth);
    DrawScreenQuad(context, instance);
    device->PopDepthStencilState();
    device->PopRasterizerState();
    device->PopBlendState();
}

} // namespace Vyx::Devices
