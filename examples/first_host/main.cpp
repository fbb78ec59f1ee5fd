// A first host: a box lit by "Stock_BasicMaterial" on a ground, saved to a
// scene package and loaded back, its hidden lines, a pick at a pixel and a
// frame with a line of text, written to first_host.png. Usage:
// first_host [folder]; it exits with 1 when a step fails.
#include <cstdio>
#include <string>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "hiddenline/hlr/HLRStage.h"
#include "hiddenline/hlr/IVectorOutput.h"
#include "library/GFXToolkit.h"
#include "picking/software/SelectionStage.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"
#include "serialization/persistence/PersistentObjectManager.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/nodes/GenericTextNode.h"

using namespace Vyx;
using namespace Vyx::Devices;

namespace
{
const int kWidth = 640, kHeight = 480;

// A box with one normal per face: "Stock_BasicMaterial" lights by normals.
SimpleMesh* Box(const vec3<float>& lo, const vec3<float>& hi)
{
    VertexBufferBuilder vertices(FormatCache::Acquire(eVFPosition | eVFNormal));
    IndexBufferBuilder indices;
    const float c[2][3] = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
    for (int axis = 0, v = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side, v += 4)
        {
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            float n[3] = {0, 0, 0}, p[3];
            n[axis] = side ? 1.0f : -1.0f;
            for (int k = 0; k < 4; ++k)
            {
                p[axis] = c[side][axis];
                p[u] = c[k == 1 || k == 2][u];
                p[w] = c[k >= 2][w];
                vertices.AddPosition(p[0], p[1], p[2]);
                vertices.SetNormal(v + k, n[0], n[1], n[2]);
            }
            const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
            for (uint32_t i : quad)
                indices.AddIndex(uint32_t(v) + i);
        }
    // Without a device the buffers stay on the processor side, as a save needs;
    // they go to the device when first drawn.
    return new SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vertices.ToVertexBuffer(),
                          indices.ToIndexBuffer());
}

// A node drawing `mesh` in a material lit from the direction `light` points
// in; hidden lines tell objects apart by their `id`.
Objects::AutoPtr<Graphics::GeometryNode> Lit(AVirtualDevice& device, SimpleMesh* mesh,
                                             const vec3<float>& colour, const vec3<float>& light, int id)
{
    ARenderEffect* effect = device.Caches().Effects().Acquire(Objects::Intern(u"Stock_BasicMaterial"));
    auto* material = effect ? static_cast<BasicMaterialEffectInstance*>(effect->NewInstance()->GetInterface(
                                  BasicMaterialEffectInstance::InterfaceID()))
                            : nullptr;
    if (!material)
        return nullptr;
    material->DiffuseColor(colour);
    material->Parameter(Objects::Intern(u"LightDirection"))->AsFloat3(light.x, light.y, light.z);
    Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
    node->RenderItem(new RenderItem(material, mesh));
    node->RenderItem()->ObjectID(id);
    return node;
}

// The agents of a frame, in order, each made by its registered class name:
// the pipeline deletes them when it goes.
bool AddFrameAgents(Graphics::APipeline& pipeline)
{
    const wchar* const names[] = {u"DrawFilterAgent", u"RealizeBoxAgent", u"FrustumAgent",
                                  u"LODAgent",        u"ImposterAgent",   u"SwapAgent",
                                  u"TextureAgent",    u"TextAgent",       u"DrawAgent"};
    pipeline.Agents(new Graphics::ListOfAgents());
    for (const wchar* name : names)
        if (!pipeline.Agents()->AddAgent(Objects::Intern(name)))
            return false;
    return true;
}

// Counts the visible pieces of lines the hidden-line stage hands over, each
// a render item of a line mesh (its points in normalized device coordinates).
class LineCounter : public Graphics::IVectorOutput
{
public:
    bool ReceiveRenderItem(const RenderItem&) override
    {
        ++pieces;
        return true;
    }
    int pieces = 0;
};

// A frame: the device's colour target and a depth target, cleared, then a
// pass of the frame's agents over the world seen by the camera, saved as PNG.
bool DrawFrame(VirtualDeviceGLCore& device, Objects::IWorld* world, ARenderCamera& camera,
               const std::string& path)
{
    Graphics::APipeline pipeline;
    ATarget* colour = device.RenderTarget(0);
    if (!colour || !AddFrameAgents(pipeline))
        return false;
    ATarget* depth =
        device.Caches().Targets().AcquireTarget(kWidth, kHeight, Objects::EFORMAT_D24_UNORM_S8_UINT);
    if (!depth)
        return false;
    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(&device);
    camera.Activate(*dc);
    device.BeginFrame(nullptr);
    device.BeginDraw();
    device.BindTargets(1, &colour, depth);
    device.Viewport(nullptr);
    const float sky[4] = {0.75f, 0.85f, 0.95f, 1.0f};
    device.Clear(eClearAll, sky, 1.0f, 0);
    // The root state without client states (the cast picks the overload).
    auto* root = Graphics::TraversalState::NewTraversalState(
        static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    pipeline.Run(*dc, root, world);
    device.Submit(eSubmitFlush);
    device.EndDraw(false);
    device.EndFrame();
    depth->Release();
    return Sys::ImageHandler()->SaveTarget(device, colour, OS::Utf8ToUtf16(path).c_str());
}

bool Run(VirtualDeviceGLCore& device, const std::string& folder)
{
    Objects::AutoPtr<ARenderCamera> camera = Objects::MakeShared<ARenderCamera>(
        new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix({3, 3, -6}, {0, 0.5f, 0}, {0, 1, 0})),
        new Objects::SharedMatrix(
            Objects::ADevMatrix::ComputeFOVProjection(0.8f, float(kWidth) / kHeight, 0.5f, 50.0f, true)));

    // Save and load: a scene package (useArchive false; true writes a zip
    // archive of host storages) holds scenes by name.
    const std::u16string package = OS::Utf8ToUtf16(folder + "/first_host.vyxpkg");
    {
        Graphics::PersistentObjectManager manager(&device);
        const vec3<float> light{-0.4f, -0.8f, 0.45f};
        auto ground = Lit(device, Box({-4, -0.1f, -4}, {4, 0, 4}), {0.5f, 0.55f, 0.45f}, light, 1);
        auto box = Lit(device, Box({-1, 0, -1}, {1, 1.5f, 1}), {0.85f, 0.3f, 0.15f}, light, 2);
        if (!ground || !box || !manager.World()->Add(ground.Get()) || !manager.World()->Add(box.Get()) ||
            !manager.SaveWorld(package.c_str(), false, u"FirstScene"))
            return false;
    }
    Graphics::PersistentObjectManager loaded(&device);
    if (!loaded.LoadWorld(package.c_str(), false, u"FirstScene") || loaded.World()->Count() != 2)
        return false;
    Objects::IWorld* world = loaded.World();

    // Hidden lines: the visible pieces of the boxes' edges, as line items.
    Objects::AutoPtr<Graphics::HLRStage> hlr = Objects::MakeShared<Graphics::HLRStage>(&device);
    Objects::AutoPtr<LineCounter> lines = Objects::MakeShared<LineCounter>();
    Objects::AutoPtr<Graphics::HLRControlParameter> settings =
        Objects::MakeShared<Graphics::HLRControlParameter>();
    settings->SilhouetteControl(Graphics::eSilhouetteEdges); // contours and feature edges
    if (!hlr->Initialize(false))
        return false;
    hlr->Context()->ViewportSize(kWidth, kHeight);
    // Arguments are found by name; a name the stage does not declare is reported.
    hlr->Argument(u"World")->AsWorld(world);
    hlr->Argument(u"Camera")->AsCamera(camera.Get());
    hlr->Argument(u"VectorOutput")->AsCountedObject(lines.Get());
    hlr->Argument(u"HLRParameters")->AsCountedObject(settings.Get());
    if (!hlr->Run(0.0, nullptr) || lines->pieces == 0)
        return false;
    std::printf("first_host: %d visible pieces of lines\n", lines->pieces);

    // A pick at the pixel (320, 200), y down from the top: the selection
    // stage takes normalized device coordinates, y up, from -1 to 1.
    const float px = 320, py = 200;
    Objects::AutoPtr<PointRegion> region =
        Objects::MakeShared<PointRegion>(2 * (px + 0.5f) / kWidth - 1, 1 - 2 * (py + 0.5f) / kHeight, 1.0f);
    IIntersectionList hits;
    SelectionContext selection;
    selection.level = eLevelObject;
    selection.options = 1; // the nearest hit only
    Objects::AutoPtr<Graphics::SelectionStage> pick = Objects::MakeShared<Graphics::SelectionStage>(&device);
    if (!pick->Initialize(false))
        return false;
    pick->Argument(u"World")->AsWorld(world);
    pick->Argument(u"Camera")->AsCamera(camera.Get());
    pick->Argument(u"Intersection List")->AsPointer(&hits);
    pick->Argument(u"Selection Region")->AsPointer(region.Get());
    pick->Argument(u"Selection Context")->AsPointer(&selection);
    if (!pick->Run(0.0, nullptr) || hits.Count() != 1 || !hits[0]->HitNode())
        return false;
    std::printf("first_host: the pick hit a %s\n",
                OS::Utf16ToUtf8(hits[0]->HitNode()->ClassName()->Text()).c_str());

    // Text: a paragraph in markup ("\P" breaks the line), laid out by a text
    // node in the faces of the text system and drawn by the text agent.
    Objects::AutoPtr<Text::GenericTextNode> text(new Text::GenericTextNode());
    Text::TextStyle style;
    style.Typeface = u"DejaVu Sans";
    style.Height = 0.4f;
    style.Color = {0.1f, 0.1f, 0.4f, 1.0f};
    text->DefaultTextStyle(style);
    text->TextData(u"A first host:\\Pa lit box");
    mat4<double> at = {};
    at.at(0, 0) = at.at(1, 1) = at.at(2, 2) = at.at(3, 3) = 1.0;
    at.at(3, 0) = -3.5, at.at(3, 1) = 2.6, at.at(3, 2) = 1.5;
    text->WorldMatrix(at, nullptr);
    world->Add(text.Get());
    return DrawFrame(device, world, *camera, folder + "/first_host.png");
}
} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    if (!Graphics::GFXToolkit::Initialize())
        return 1;
    bool ok = false;
    {
        // The holder takes the device's first reference. Errors are reported
        // on stderr, one line each.
        Objects::AutoPtr<VirtualDeviceGLCore> device = VirtualDeviceGLCore::Create(kWidth, kHeight);
        ok = device && Text::TextSystem::Instance()->Initialize(device.Get()) && Run(*device, folder);
        Text::TextSystem::Release();
        Text::FontDeviceCache::Release();
    }
    Graphics::APipeline::Terminate();
    Graphics::GFXToolkit::Shutdown();
    std::printf("first_host: %s\n", ok ? "done" : "a step failed");
    return ok ? 0 : 1;
}
