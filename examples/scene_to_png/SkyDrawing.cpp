// What the sky-background pictures share: their scene, the sky fragment made
// by name, the node it publishes and its drawing behind a frame already drawn.

#include "Example.h"

#include "core/nodes/GeometryNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "renderers/backgrounds/SkyBackground.h"
#include "renderers/scene/VyxScene.h"

namespace Example
{
bool AddSkyScene(VirtualDeviceGLCore& device, Graphics::VyxScene& scene)
{
    SimpleMesh* meshes[] = {Box(&device, {-1.6f, 0.0f, -1.0f}, {-0.1f, 1.5f, 0.5f}, {0.9f, 0.15f, 0.1f}),
                            Pyramid(&device, {1.2f, 0.0f, 1.2f}, 1.0f, 2.2f, {0.2f, 0.75f, 0.25f})};
    for (SimpleMesh* mesh : meshes)
    {
        SolidEffectInstance* effect = Solid(device, {1, 1, 1}, eColorSourceVertices);
        if (!mesh || !effect || !scene.ObjectManager())
            return false;
        Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
        node->RenderItem(new RenderItem(effect, mesh));
        scene.ObjectManager()->AddNode(node);
    }
    scene.ObjectManager()->SyncChanges();
    return true;
}

Objects::ReturnPtr<Graphics::SkyBackground> MakeSkyBackground()
{
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(Objects::Intern(u"VE_SkyBackground"));
    return Objects::ReturnPtr<Graphics::SkyBackground>(made ? dynamic_cast<Graphics::SkyBackground*>(made) : nullptr);
}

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
