// scene_to_png: starts the library, builds a few coloured meshes into geometry
// nodes of a scene (whose consolidated world merges them per effect), renders
// a frame through a frame renderer whose fragment runs a pipeline of the
// standard agents over the scene's world on the OpenGL-core device into an
// off-screen target, and writes the image to <outdir>/scene.png. It then
// draws the same world through the default rendering graph of a build state
// (a clear to white and the beauty pass, run by the script interpreter) into
// <outdir>/rendering_graph.png.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/changes/IObjectManager.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "renderers/frames/FragmentRenderer.h"
#include "renderers/scene/VyxScene.h"
#include "script/fragments/AScriptProcFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/library/ScriptFragmentHelper.h"
#include "script/library/graphs/GraphBuildState.h"

using namespace Vyx;
using namespace Vyx::Devices;

namespace
{

uint32_t Argb(float r, float g, float b)
{
    auto c = [](float v) { return static_cast<uint32_t>((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f + 0.5f); };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// Triangles with one colour per face, shaded by a fixed light so faces differ.
class MeshMaker
{
public:
    MeshMaker() : mVertices(FormatCache::Acquire(eVFPosition | eVFColor)), mIndices(64) {}

    void Triangle(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c, const vec3<float>& colour)
    {
        const vec3<float> u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
        vec3<float> n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        const vec3<float> light{-0.4f, 0.8f, -0.45f};
        const float lambert = len > 0 ? std::fabs(n.x * light.x + n.y * light.y + n.z * light.z) / len : 1.0f;
        const float shade = 0.35f + 0.65f * lambert;
        const uint32_t argb = Argb(colour.x * shade, colour.y * shade, colour.z * shade);
        for (const vec3<float>& p : {a, b, c})
        {
            const int i = mVertices.AddPosition(p.x, p.y, p.z);
            mVertices.SetColor(i, argb);
            mIndices.AddIndex(static_cast<uint32_t>(i));
        }
    }

    void Quad(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c, const vec3<float>& d,
              const vec3<float>& colour)
    {
        Triangle(a, b, c, colour);
        Triangle(a, c, d, colour);
    }

    SimpleMesh* Make(AVirtualDevice* device)
    {
        return new SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, mVertices.ToVertexBuffer(device),
                              mIndices.ToIndexBuffer(device));
    }

private:
    VertexBufferBuilder mVertices;
    IndexBufferBuilder mIndices;
};

SimpleMesh* Box(AVirtualDevice* device, const vec3<float>& lo, const vec3<float>& hi,
                const vec3<float>& colour)
{
    MeshMaker m;
    auto P = [&](int i) {
        return vec3<float>{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    };
    m.Quad(P(0), P(1), P(3), P(2), colour); // front (z low)
    m.Quad(P(4), P(6), P(7), P(5), colour); // back
    m.Quad(P(0), P(4), P(5), P(1), colour); // bottom
    m.Quad(P(2), P(3), P(7), P(6), colour); // top
    m.Quad(P(0), P(2), P(6), P(4), colour); // left
    m.Quad(P(1), P(5), P(7), P(3), colour); // right
    return m.Make(device);
}

SimpleMesh* Pyramid(AVirtualDevice* device, const vec3<float>& centre, float half, float height,
                    const vec3<float>& colour)
{
    MeshMaker m;
    const vec3<float> apex{centre.x, centre.y + height, centre.z};
    const vec3<float> c[4] = {{centre.x - half, centre.y, centre.z - half},
                              {centre.x + half, centre.y, centre.z - half},
                              {centre.x + half, centre.y, centre.z + half},
                              {centre.x - half, centre.y, centre.z + half}};
    for (int i = 0; i < 4; ++i)
        m.Triangle(c[i], apex, c[(i + 1) % 4], colour);
    m.Quad(c[0], c[1], c[2], c[3], colour);
    return m.Make(device);
}

SimpleMesh* PointRing(AVirtualDevice* device, float radius, float y, int count)
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition));
    for (int i = 0; i < count; ++i)
    {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        vb.AddPosition(radius * std::cos(a), y, radius * std::sin(a));
    }
    return new SimpleMesh(Objects::EPRIMITIVE_POINTLIST, vb.ToVertexBuffer(device));
}

SolidEffectInstance* Solid(AVirtualDevice& device, const vec3<float>& colour, EColorSource source)
{
    ARenderEffect* effect = device.Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    if (!effect)
        return nullptr;
    EffectInstance* instance = effect->NewInstance();
    auto* solid =
        static_cast<SolidEffectInstance*>(instance->GetInterface(SolidEffectInstance::InterfaceID()));
    solid->Color(colour);
    solid->ColorSource(source);
    return solid;
}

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
    node = nullptr;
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

// The standard agent list, each agent made from its registered class name.
Graphics::ListOfAgents* StandardAgents()
{
    static const Vyx::wchar* const names[] = {u"DrawFilterAgent", u"RealizeBoxAgent", u"FrustumAgent",
                                              u"LODAgent",        u"ImposterAgent",   u"SwapAgent",
                                              u"TextureAgent",    u"TextAgent",       u"DrawAgent"};
    auto* list = new Graphics::ListOfAgents();
    for (const Vyx::wchar* name : names)
    {
        Graphics::AAgent* agent = nullptr;
        if (!list->AddAgent(Objects::Intern(name), &agent))
        {
            std::fprintf(stderr, "scene_to_png: no agent %s\n", OS::Utf16ToUtf8(name).c_str());
            for (int i = 0; i < list->Count(); ++i)
                list->GetAt(i)->Delete();
            delete list;
            return nullptr;
        }
    }
    return list;
}

} // namespace

// The world drawn through the default rendering graph into a target of its
// own, saved as <outDir>/rendering_graph.png.
bool RenderGraphPicture(VirtualDeviceGLCore& device, Graphics::ScriptInterpreter& interpreter,
                        Objects::IWorld* world, ARenderCamera* camera, int width, int height,
                        const std::string& outDir)
{
    Utilities::GraphBuildState state;
    Objects::AutoPtr<AFragment> graph = Utilities::ScriptFragmentHelper::MakeRenderingGraph(&state);
    ATarget* target = device.Caches().Targets().AcquireTarget(width, height, Objects::EFORMAT_R8G8B8A8_UNORM);
    if (!graph || !target)
    {
        std::fprintf(stderr, "scene_to_png: no rendering graph or target\n");
        if (target)
            target->Release();
        return false;
    }
    interpreter.SetupRender(graph.Get(), camera, world, target);
    const bool rendered = interpreter.RenderFrame(graph.Get());
    const std::string path = outDir + "/rendering_graph.png";
    const bool saved = rendered && Sys::ImageHandler()->SaveTarget(device, target, OS::Utf8ToUtf16(path).c_str());
    if (saved)
        std::printf("scene_to_png: wrote %s through the rendering graph\n", path.c_str());
    else
        std::fprintf(stderr, "scene_to_png: the rendering graph's frame failed or was not written\n");
    interpreter.ReleaseAll();
    graph = nullptr;
    target->Release();
    return saved;
}

int main(int argc, char** argv)
{
    const std::string outDir = argc > 1 ? argv[1] : "out";
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (!Graphics::GFXToolkit::Initialize())
    {
        std::fprintf(stderr, "scene_to_png: the library does not start\n");
        return 1;
    }
    const int width = 640, height = 480;
    // The holder takes the device's first reference.
    Objects::AutoPtr<VirtualDeviceGLCore> device = VirtualDeviceGLCore::Create(width, height);
    if (!device)
    {
        std::fprintf(stderr, "scene_to_png: no headless OpenGL 4.5 core context\n");
        Graphics::GFXToolkit::Shutdown();
        return 1;
    }
    std::printf("scene_to_png: rendering on %s\n", device->Renderer().c_str());

    // Camera above and in front of the scene, looking at its centre.
    Objects::AutoPtr<ARenderCamera> camera = Objects::MakeShared<ARenderCamera>(
        new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({4.0f, 3.5f, -6.0f}, {0.0f, 0.6f, 0.0f}, {0.0f, 1.0f, 0.0f})),
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(
            0.7f, static_cast<float>(width) / static_cast<float>(height), 0.1f, 100.0f, true)));
    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(device);
    camera->Activate(*dc);

    // Ground, a red box, a green pyramid behind it and a ring of yellow points,
    // all in the scene's consolidated world.
    // The scene owns the world and its manager; it goes before the library stops.
    auto* scene = new Graphics::VyxScene(device);
    MeshMaker ground;
    ground.Quad({-4, 0, -4}, {-4, 0, 4}, {4, 0, 4}, {4, 0, -4}, {0.55f, 0.55f, 0.5f});
    bool built = AddToScene(*scene, ground.Make(device), Solid(*device, {1, 1, 1}, eColorSourceVertices));
    built &= AddToScene(*scene, Box(device, {-1.6f, 0.0f, -1.0f}, {-0.1f, 1.5f, 0.5f}, {0.9f, 0.15f, 0.1f}),
                        Solid(*device, {1, 1, 1}, eColorSourceVertices));
    built &= AddToScene(*scene, Pyramid(device, {1.2f, 0.0f, 1.2f}, 1.0f, 2.2f, {0.2f, 0.75f, 0.25f}),
                        Solid(*device, {1, 1, 1}, eColorSourceVertices));
    built &= AddToScene(*scene, PointRing(device, 3.2f, 0.02f, 96),
                        Solid(*device, {1.0f, 0.9f, 0.1f}, eColorSourceInstance));
    if (built)
        scene->ObjectManager()->SyncChanges();
    Graphics::ListOfAgents* agents = built && scene->World() ? StandardAgents() : nullptr;
    if (!agents)
    {
        std::fprintf(stderr, "scene_to_png: the scene could not be built\n");
        delete scene;
        dc = nullptr;
        camera = nullptr;
        device = nullptr;
        Graphics::GFXToolkit::Shutdown();
        return 1;
    }
    auto* pipeline = new Graphics::APipeline();
    pipeline->Agents(agents);

    // The frame renderer runs the scene pass through an interpreter on the
    // draw context, and leaves the device's targets and states as it found them.
    auto* interpreter = new Graphics::ScriptInterpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<ScenePass> pass = new ScenePass(pipeline, scene->World());
    Objects::AutoPtr<Graphics::FragmentRenderer> renderer =
        new Graphics::FragmentRenderer(device, interpreter, pass.Get());

    device->BeginFrame(nullptr);
    device->BeginDraw();
    const bool rendered = renderer->RenderFrame();
    if (!rendered)
        std::fprintf(stderr, "scene_to_png: the frame renderer reports a failed frame\n");
    // A white outline around the box, drawn straight by the draw manager.
    Objects::Box3 outline({-1.7f, 0.0f, -1.1f}, {0.0f, 1.6f, 0.6f});
    const float white[4] = {1, 1, 1, 1};
    if (Sys::mDrawManager)
        Sys::mDrawManager->DrawBox(*dc, outline, false, false, white);
    device->Submit(eSubmitFlush);
    device->EndDraw(false);
    device->EndFrame();

    const std::string path = outDir + "/scene.png";
    const bool saved =
        Sys::ImageHandler()->SaveTarget(*device, device->RenderTarget(0), OS::Utf8ToUtf16(path).c_str());
    if (saved)
        std::printf("scene_to_png: wrote %s (%d x %d)\n", path.c_str(), width, height);
    else
        std::fprintf(stderr, "scene_to_png: could not write %s\n", path.c_str());

    const bool graphed =
        RenderGraphPicture(*device, *interpreter, scene->World(), camera.Get(), width, height, outDir);

    renderer = nullptr;
    pass = nullptr;
    delete interpreter;
    delete pipeline;
    Graphics::APipeline::Terminate();
    delete scene;
    dc = nullptr;
    camera = nullptr;
    device = nullptr;
    Graphics::GFXToolkit::Shutdown();
    return saved && rendered && graphed ? 0 : 1;
}
