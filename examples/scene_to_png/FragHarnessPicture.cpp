// frag_harness.png: the fragment test harness run on the host's device over a
// box and a pyramid, then its graph "Pastel1" drawn on its own: the scene
// drawn over a sky blue, its colours softened to pastel by a post pass.

#include "Example.h"

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "script/harness/FragTest.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Example
{
// Builds the small scene, runs the harness series over it, then makes the graph by its registered
// name, sets its three inputs and interprets it inside one device frame. Each step that fails
// returns at once with a note of its own, so the picture is written only after the graph ran
// without a recorded error.
Outcome DrawFragHarness(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    Objects::AutoPtr<Graphics::BSPWorld> world = Objects::MakeShared<Graphics::BSPWorld>();
    // White, with the vertices as colour source, so one instance serves all three meshes and each
    // keeps the colours of its own faces.
    Objects::AutoPtr<SolidEffectInstance> solid = Solid(*device, {1, 1, 1}, eColorSourceVertices);
    if (!solid)
        return {false, "Stock_Solid does not load"};
    std::vector<Objects::AutoPtr<Graphics::GeometryNode>> nodes;
    auto Add = [&](SimpleMesh* mesh)
    {
        Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
        node->RenderItem(new RenderItem(solid.Get(), mesh));
        nodes.push_back(node);
        return world->Add(node.Get());
    };
    MeshMaker ground;
    ground.Quad({-6, 0, -6}, {6, 0, -6}, {6, 0, 6}, {-6, 0, 6}, {0.25f, 0.45f, 0.2f});
    // The chain stops at the first mesh the world does not take. The box starts at y = 0.02 rather
    // than 0, so its bottom face does not share a plane with the ground and fight with it for
    // depth.
    if (!Add(ground.Make(device)) ||
        !Add(Box(device, {-2.2f, 0.02f, -1}, {-0.2f, 2, 1}, {0.85f, 0.15f, 0.1f})) ||
        !Add(Pyramid(device, {1.6f, 0.02f, 0}, 1.1f, 2.4f, {0.1f, 0.3f, 0.9f})))
        return {false, "the scene could not be made"};
    Objects::AutoPtr<ARenderCamera> camera = LookAt({3.0f, 4.0f, -7.0f}, {0.0f, 0.8f, 0.0f}, 0.8f,
                                                    float(host.width) / float(host.height), 0.5f, 40.0f);

    // The harness's whole series (it registers its test objects), then its
    // pastel graph alone into the device's target 0.
    host.device->BindTargets(1, &host.colour, host.depth);
    Graphics::RunFragTest(device, nullptr, world.Get(), camera.Get());
    Objects::AutoPtr<FragmentGraph> graph =
        dynamic_cast<FragmentGraph*>(Objects::ObjModel::Factory()->Create(Objects::Intern(u"Pastel1")));
    AParameter* final = graph ? graph->Input(Objects::Intern(u"final")) : nullptr;
    AParameter* scene = graph ? graph->Input(Objects::Intern(u"world")) : nullptr;
    AParameter* eye = graph ? graph->Input(Objects::Intern(u"camera")) : nullptr;
    // One test covers both cases: without a graph the three lookups above give null as well.
    if (!final || !scene || !eye)
        return {false, "the harness registered no graph Pastel1"};
    final->AsTarget(device->RenderTarget(0));
    scene->AsWorld(world.Get());
    eye->AsCamera(camera.Get());
    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(device);
    Graphics::ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    device->BeginFrame(nullptr);
    device->BeginDraw();
    interpreter.BeginFrame();
    // Success needs both a true result and no error recorded in the interpreter. The outcome is
    // only kept here and tested after EndFrame, so a failed graph also leaves the device with its
    // frame closed.
    const bool ran = graph->Interpret(&interpreter) && !interpreter.LastError().mErrorFlag;
    interpreter.EndFrame();
    device->EndDraw(false);
    device->EndFrame();
    if (!ran)
        return {false,
                "Pastel1 did not run: " + OS::Utf16ToUtf8(interpreter.LastError().Message().TextData())};
    if (!SavePicture(host, "frag_harness.png", device->RenderTarget(0)))
        return {false, "frag_harness.png could not be written"};
    return {true, "the fragment harness's pastel graph: a box and a pyramid softened to pastel colours"};
}
} // namespace Example
