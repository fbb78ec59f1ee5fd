// What the sky-background pictures share: the node a sky background
// publishes and its drawing behind a frame already drawn.

#include "Example.h"

#include "core/nodes/GeometryNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "renderers/backgrounds/SkyBackground.h"

namespace Example
{
Graphics::GeometryNode* SkyNode(Graphics::SkyBackground& sky)
{
    AParameter* out = sky.Output(0);
    auto* list = out ? dynamic_cast<Graphics::ARenderList*>(out->AsWorld()) : nullptr;
    if (!list || list->Items().Count() != 1)
        return nullptr;
    return dynamic_cast<Graphics::GeometryNode*>(list->Items().GetAt(0).Get());
}

void DrawSkyBehind(Host& host, IRenderCamera& skyCamera, ADrawContext& skyContext, EffectInstance& effect,
                   Graphics::GeometryNode& node)
{
    VirtualDeviceGLCore* device = host.device;
    // The sky, at the far plane, fills what the scene left.
    device->BeginFrame(nullptr);
    device->BeginDraw();
    device->BindTargets(1, &host.colour, host.depth);
    device->Viewport(nullptr);
    ADepthStencilState depth;
    depth.depthWrite = false;
    device->SetDepthStencilState(depth);
    ARasterizerState raster;
    raster.cullMode = eCullNone;
    device->SetRasterizerState(raster);
    skyCamera.Activate(skyContext);
    skyContext.OverrideEffectInstance(&effect);
    node.RenderItem()->Draw(skyContext);
    skyContext.OverrideEffectInstance(nullptr);
    device->SetDepthStencilState(ADepthStencilState());
    device->SetRasterizerState(ARasterizerState());
    device->Submit(eSubmitFlush);
    device->EndDraw(false);
    device->EndFrame();
}
} // namespace Example
