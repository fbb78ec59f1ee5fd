// antialiased.png: thin and slanted shapes of a scene rendered once (left
// half) and anti-aliased by an MPAARenderer (right half): eight passes of a
// frame renderer, each seen by a jittered camera, averaged by a frame
// accumulator whose read-back area is the right half of the picture.

#include "Example.h"

#include <cmath>

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/drawing/RenderItem.h"
#include "renderers/accumulation/GeneralAccumulator.h"
#include "renderers/frames/FragmentRenderer.h"
#include "renderers/multipass/MPAARenderer.h"
#include "renderers/scene/VyxScene.h"
#include "script/fragments/AScriptProcFragment.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Example
{
namespace
{
bool AddToScene(Graphics::VyxScene& scene, IRenderGeom* geometry, EffectInstance* instance)
{
    if (!geometry || !instance || !scene.ObjectManager())
        return false;
    Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
    node->RenderItem(new RenderItem(instance, geometry));
    scene.ObjectManager()->AddNode(node);
    return true;
}

// One pass: binds its "final" target with the host's depth target, clears
// them to the sky and runs the pipeline over the world seen by its "camera".
class Pass : public Graphics::AScriptProcFragment
{
public:
    Pass(Graphics::APipeline* pipeline, Objects::IWorld* world, ATarget* depth)
        : mPipeline(pipeline), mWorld(world), mDepth(depth)
    {
        FragmentType(17);
        Inputs().Add(new AParameter(Objects::Intern(u"final"), 32));
        Inputs().Add(new AParameter(Objects::Intern(u"camera"), 25));
    }
    Objects::IClone* Clone() override { return new Pass(mPipeline, mWorld, mDepth); }
    bool Run(void* context) override
    {
        auto* interpreter = static_cast<Graphics::ScriptInterpreter*>(context);
        ADrawContext* dc = interpreter ? interpreter->DrawContext() : nullptr;
        ATarget* target = Inputs()[Objects::Intern(u"final")]->AsTarget();
        IRenderCamera* camera = Inputs()[Objects::Intern(u"camera")]->AsCamera();
        if (!dc || !dc->VirtualDevice() || !target || !camera)
            return false;
        AVirtualDevice* device = dc->VirtualDevice();
        device->BindTargets(1, &target, mDepth);
        const float sky[4] = {0.93f, 0.95f, 0.97f, 1.0f};
        device->Clear(eClearAll, sky, 1.0f, 0);
        camera->Activate(*dc);
        mPipeline->Run(*dc,
                       Graphics::TraversalState::NewTraversalState(
                           static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                       mWorld);
        return true;
    }

private:
    Graphics::APipeline* mPipeline;
    Objects::IWorld* mWorld;
    ATarget* mDepth;
};
} // namespace

Outcome DrawAntialiased(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    Objects::AutoPtr<ARenderCamera> camera = LookAt({0.0f, 2.2f, -7.0f}, {0.0f, 0.8f, 0.0f}, 0.6f,
                                                    float(host.width) / float(host.height), 0.1f, 100.0f);
    // A fan of thin slanted slats and a rotated box over a dark ground: edges
    // at every angle, where a single pass shows its stairs.
    Graphics::VyxScene scene(device);
    MeshMaker ground;
    ground.Quad({-6, 0, -3}, {-6, 0, 6}, {6, 0, 6}, {6, 0, -3}, {0.25f, 0.27f, 0.3f});
    bool built = AddToScene(scene, ground.Make(device), Solid(*device, {1, 1, 1}, eColorSourceVertices));
    MeshMaker slats;
    for (int i = 0; i < 12; ++i)
    {
        const float a = -1.2f + 0.2f * float(i), c = std::cos(a), s = std::sin(a);
        const vec3<float> base{0.0f, 0.05f, 1.5f};
        const vec3<float> along{s, c, 0.0f}, across{c * 0.03f, -s * 0.03f, 0.0f};
        const vec3<float> p0 = base + across, p1 = base - across;
        const vec3<float> p2 = p1 + along * 2.4f, p3 = p0 + along * 2.4f;
        slats.Quad(p0, p1, p2, p3, {0.95f, 0.55f + 0.03f * float(i), 0.15f});
        slats.Quad(p0, p3, p2, p1, {0.95f, 0.55f + 0.03f * float(i), 0.15f});
    }
    built &= AddToScene(scene, slats.Make(device), Solid(*device, {1, 1, 1}, eColorSourceVertices));
    built &= AddToScene(scene, Box(device, {-3.4f, 0.0f, 0.0f}, {-2.2f, 1.2f, 1.2f}, {0.2f, 0.45f, 0.9f}),
                        Solid(*device, {1, 1, 1}, eColorSourceVertices));
    built &= AddToScene(scene, Box(device, {2.2f, 0.0f, 0.0f}, {3.4f, 0.6f, 2.4f}, {0.3f, 0.8f, 0.35f}),
                        Solid(*device, {1, 1, 1}, eColorSourceVertices));
    if (!built || !scene.World())
        return {false, "the scene could not be built"};
    scene.ObjectManager()->SyncChanges();
    Graphics::ListOfAgents* agents = StandardAgents();
    if (!agents)
        return {false, "a standard agent is missing"};
    Graphics::APipeline pipeline;
    pipeline.Agents(agents);

    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(device);
    Graphics::ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<Pass> pass = new Pass(&pipeline, scene.World(), host.depth);
    Objects::AutoPtr<Graphics::FragmentRenderer> inner = new Graphics::FragmentRenderer(device, &interpreter, pass.Get());

    // Eight samples spread over the pixel in a rotated grid.
    vec2<float> offsets[8];
    for (int i = 0; i < 8; ++i)
        offsets[i] = {(float((i * 3) % 8) + 0.5f) / 8.0f - 0.5f, (float(i) + 0.5f) / 8.0f - 0.5f};
    Objects::AutoPtr<Graphics::GeneralAccumulator> accumulator =
        new Graphics::GeneralAccumulator(device, {host.width, host.height}, Objects::EFORMAT_R32G32B32A32_FLOAT);
    // Only the right half of the picture receives the mean of the passes.
    accumulator->TargetArea(Objects::_Box2(0.5f, 0.0f, 1.0f, 1.0f));
    Objects::AutoPtr<Graphics::MPAAIterator> iterator = new Graphics::MPAAIterator(device, accumulator.Get());
    Objects::AutoPtr<Graphics::MPAARenderer> mpaa = new Graphics::MPAARenderer(device, iterator.Get(), inner.Get());
    if (!mpaa->SetJitterMode(eJitterCustom, 8, offsets))
        return {false, "the jitter pattern was refused"};

    device->BeginFrame(nullptr);
    device->BeginDraw();
    // The single pass over the whole picture, then the anti-aliased right half.
    inner->GetParameter(Objects::Intern(u"Target"))->AsTarget(host.colour);
    inner->GetParameter(Objects::Intern(u"Camera"))->AsCamera(camera.Get());
    const bool single = inner->RenderFrame();
    const bool passes = mpaa->RenderPasses(camera.Get(), scene.World(), host.colour);
    device->Submit(eSubmitFlush);
    device->EndDraw(false);
    device->EndFrame();
    mpaa = nullptr;
    iterator = nullptr;
    inner = nullptr;
    pass = nullptr;
    if (!single || !passes)
        return {false, "a pass failed"};
    if (!SavePicture(host, "antialiased.png"))
        return {false, "antialiased.png could not be written"};
    return {true, "slanted slats and boxes, one pass on the left, eight jittered passes averaged on the right"};
}
} // namespace Example
