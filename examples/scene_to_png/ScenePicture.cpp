// scene.png: a few coloured meshes in geometry nodes of a scene (whose
// consolidated world merges them per effect), rendered by a frame renderer
// whose fragment runs a pipeline of the standard agents over the scene's
// world, with a white outline drawn straight by the draw manager.

#include "Example.h"

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/system/Sys.h"
#include "renderers/frames/FragmentRenderer.h"
#include "renderers/scene/VyxScene.h"
#include "script/fragments/AScriptProcFragment.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Example
{
namespace
{
// A geometry node carries the mesh and its effect in its render item; the
// scene's object manager queues it for its world, which holds it from the
// next SyncChanges on.
bool AddToScene(Graphics::VyxScene& scene, IRenderGeom* geometry, EffectInstance* instance)
{
    if (!geometry || !instance || !scene.ObjectManager())
        return false;
    Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
    node->RenderItem(new RenderItem(instance, geometry));
    scene.ObjectManager()->AddNode(node);
    return true;
}

// The fragment the frame renderer runs each frame: clears the bound targets to
// the sky colour and runs one pass of the pipeline over the scene's world on
// the interpreter's draw context.
class ScenePass : public Graphics::AScriptProcFragment
{
public:
    ScenePass(Graphics::APipeline* pipeline, Objects::IWorld* world) : mPipeline(pipeline), mWorld(world)
    {
        FragmentType(17);
    }
    Objects::IClone* Clone() override { return new ScenePass(mPipeline, mWorld); }
    bool Run(void* context) override
    {
        auto* interpreter = static_cast<Graphics::ScriptInterpreter*>(context);
        ADrawContext* dc = interpreter ? interpreter->DrawContext() : nullptr;
        if (!dc || !dc->VirtualDevice() || !mPipeline || !mWorld)
            return false;
        const float sky[4] = {0.62f, 0.76f, 0.92f, 1.0f};
        dc->VirtualDevice()->Clear(eClearAll, sky, 1.0f, 0);
        mPipeline->Run(*dc,
                       Graphics::TraversalState::NewTraversalState(
                           static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                       mWorld);
        return true;
    }

private:
    Graphics::APipeline* mPipeline;
    Objects::IWorld* mWorld;
};
} // namespace

Outcome DrawScene(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    // Camera above and in front of the scene, looking at its centre.
    Objects::AutoPtr<ARenderCamera> camera = LookAt({4.0f, 3.5f, -6.0f}, {0.0f, 0.6f, 0.0f}, 0.7f,
                                                    float(host.width) / float(host.height), 0.1f, 100.0f);
    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(device);
    camera->Activate(*dc);

    // Ground, a red box, a green pyramid behind it and a ring of yellow
    // points, all in the scene's consolidated world.
    Graphics::VyxScene scene(device);
    MeshMaker ground;
    ground.Quad({-4, 0, -4}, {-4, 0, 4}, {4, 0, 4}, {4, 0, -4}, {0.55f, 0.55f, 0.5f});
    bool built = AddToScene(scene, ground.Make(device), Solid(*device, {1, 1, 1}, eColorSourceVertices));
    built &= AddToScene(scene, Box(device, {-1.6f, 0.0f, -1.0f}, {-0.1f, 1.5f, 0.5f}, {0.9f, 0.15f, 0.1f}),
                        Solid(*device, {1, 1, 1}, eColorSourceVertices));
    built &= AddToScene(scene, Pyramid(device, {1.2f, 0.0f, 1.2f}, 1.0f, 2.2f, {0.2f, 0.75f, 0.25f}),
                        Solid(*device, {1, 1, 1}, eColorSourceVertices));
    built &= AddToScene(scene, PointRing(device, 3.2f, 0.02f, 96),
                        Solid(*device, {1.0f, 0.9f, 0.1f}, eColorSourceInstance));
    if (!built || !scene.World())
        return {false, "the scene could not be built"};
    scene.ObjectManager()->SyncChanges();
    Graphics::ListOfAgents* agents = StandardAgents();
    if (!agents)
        return {false, "a standard agent is missing"};
    Graphics::APipeline pipeline;
    pipeline.Agents(agents);

    // The frame renderer runs the scene pass through an interpreter on the
    // draw context, and leaves the device's targets and states as it found them.
    Graphics::ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<ScenePass> pass = new ScenePass(&pipeline, scene.World());
    Objects::AutoPtr<Graphics::FragmentRenderer> renderer =
        new Graphics::FragmentRenderer(device, &interpreter, pass.Get());

    device->BeginFrame(nullptr);
    device->BeginDraw();
    device->BindTargets(1, &host.colour, host.depth);
    const bool rendered = renderer->RenderFrame();
    // A white outline around the box, drawn straight by the draw manager.
    Objects::Box3 outline({-1.7f, 0.0f, -1.1f}, {0.0f, 1.6f, 0.6f});
    const float white[4] = {1, 1, 1, 1};
    if (Sys::mDrawManager)
        Sys::mDrawManager->DrawBox(*dc, outline, false, false, white);
    device->Submit(eSubmitFlush);
    device->EndDraw(false);
    device->EndFrame();
    renderer = nullptr;
    pass = nullptr;
    if (!rendered)
        return {false, "the frame renderer reports a failed frame"};
    if (!SavePicture(host, "scene.png"))
        return {false, "scene.png could not be written"};
    return {true, "a box, a pyramid and a ring of points in the scene's world, through a frame renderer"};
}
} // namespace Example
