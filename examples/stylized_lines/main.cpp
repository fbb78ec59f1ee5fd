// stylized_lines: starts the library, builds line nodes (a star of line
// segments and a closed ring) and gives them a style graph that turns their
// lines into stylized lines, projects them into pixel space and back; the
// swap agent runs the graph while a pipeline draws the nodes on the
// OpenGL-core device, and the image goes to <outdir>/stylized_lines.png.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraph.h"
#include "core/worlds/ListWorld.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "stylization/fragments/ModelToScreenLineFragment.h"
#include "stylization/fragments/ScreenToModelLineFragment.h"
#include "stylization/fragments/ToStylizationDataTypeFragment.h"

using namespace Vyx;
using namespace Vyx::Devices;

namespace
{
// Gets the stock effect from the device's cache and makes a new instance of it, so each caller can
// set a colour without changing another's. Returns null if the effect does not load.
SolidEffectInstance* Solid(AVirtualDevice& device, const vec3<float>& colour)
{
    ARenderEffect* effect = device.Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    if (!effect)
        return nullptr;
    auto* solid =
        static_cast<SolidEffectInstance*>(effect->NewInstance()->GetInterface(SolidEffectInstance::InterfaceID()));
    solid->Color(colour);
    return solid;
}

// A line-list node of the given points and index pairs.
Graphics::GeometryNode* LineNode(AVirtualDevice& device, const std::vector<float>& xyz,
                                 const std::vector<uint32_t>& pairs, const vec3<float>& colour)
{
    // Three floats make one point: the star's 144 floats become 48 vertices.
    auto* vertices = new AVertexBuffer(FormatCache::Acquire(eVFPosition), int(xyz.size() / 3), xyz.data());
    // The 4 is the size of one index in bytes and must match the uint32_t of the vector.
    auto* indices = new AIndexBuffer(int(pairs.size()), 4, pairs.data());
    // In a line list each two indices form a segment of their own, so nothing joins one pair to
    // the next.
    auto* mesh = new SimpleMesh(Objects::EPRIMITIVE_LINELIST, vertices, indices);
    // Detach gives up the holder without releasing, so the node leaves this function with one
    // reference that the caller has to release.
    auto* node = Objects::MakeShared<Graphics::GeometryNode>().Detach();
    node->RenderItem(new RenderItem(Solid(device, colour), mesh));
    return node;
}

// Finds the output that carries a fragment's line cache, in the type that Connect and AddGraph
// take.
OutParameter* CacheOut(Graphics::StyleFragment& f)
{
    return static_cast<OutParameter*>(
        f.Output(Graphics::StyleFragment::OutputCacheID())->GetInterface(OutParameter::InterfaceID()));
}

// The counterpart of CacheOut for the receiving end of a connection.
InParameter* CacheIn(Graphics::StyleFragment& f)
{
    return static_cast<InParameter*>(
        f.Input(Graphics::StyleFragment::InputCacheID())->GetInterface(InParameter::InterfaceID()));
}

// To stylized lines, into pixels and back into model space.
Graphics::StyleGraph* RoundTripGraph()
{
    // The graph is returned with no holder around it, so the caller's holder takes its first
    // reference.
    auto* graph = new Graphics::StyleGraph();
    auto* to = new Graphics::ToStylizationDataTypeFragment();
    auto* toScreen = new Graphics::ModelToScreenLineFragment();
    auto* toModel = new Graphics::ScreenToModelLineFragment();
    // Connections run from an output to the next input, which sets the order: convert, project to
    // the screen, project back.
    FragmentGraph::Connect(CacheOut(*to), CacheIn(*toScreen));
    FragmentGraph::Connect(CacheOut(*toScreen), CacheIn(*toModel));
    // Only the last output is added; the two fragments before it are reached through their
    // connections, so these must be made first.
    graph->AddGraph(CacheOut(*toModel), false);
    // Comes last because it works on the finished graph.
    Graphics::StyleFragment::BuildCacheDependency(graph);
    return graph;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string outDir = argc > 1 ? argv[1] : "out";
    std::error_code ec;
    // With an error code the call does not throw. A directory that could not be made shows up
    // later, when the image cannot be saved.
    std::filesystem::create_directories(outDir, ec);
    if (!Graphics::GFXToolkit::Initialize())
    {
        std::fprintf(stderr, "stylized_lines: the library does not start\n");
        return 1;
    }
    // Square, to match the aspect ratio of 1 in the projection below; change both together.
    const int width = 480, height = 480;
    Objects::AutoPtr<VirtualDeviceGLCore> device = VirtualDeviceGLCore::Create(width, height);
    if (!device)
    {
        std::fprintf(stderr, "stylized_lines: no headless OpenGL 4.5 core context\n");
        Graphics::GFXToolkit::Shutdown();
        return 1;
    }

    // A star of 24 segments through the centre and a closed ring of 48 points.
    std::vector<float> star;
    std::vector<uint32_t> starPairs;
    std::vector<float> ring;
    std::vector<uint32_t> ringPairs;
    const float pi = 3.14159265f;
    for (int i = 0; i < 24; ++i)
    {
        // The rays are 15 degrees apart and run from radius 0.8 to 3.5, leaving the middle open.
        // For i = 6 the angle is 90 degrees, and the segment goes from about (0, 0.8) to (0, 3.5).
        const float a = 2.0f * pi * float(i) / 24.0f;
        star.insert(star.end(), {0.8f * std::cos(a), 0.8f * std::sin(a), 0.0f, 3.5f * std::cos(a), 3.5f * std::sin(a), 0.0f});
        // Each ray has two points of its own: ray 3 uses points 6 and 7.
        starPairs.insert(starPairs.end(), {uint32_t(2 * i), uint32_t(2 * i + 1)});
    }
    for (int i = 0; i < 48; ++i)
    {
        const float a = 2.0f * pi * float(i) / 48.0f;
        ring.insert(ring.end(), {4.2f * std::cos(a), 4.2f * std::sin(a), 0.0f});
        // The remainder closes the ring: the last pair is (47, 0), where i + 1 alone would point
        // past the 48 points.
        ringPairs.insert(ringPairs.end(), {uint32_t(i), uint32_t((i + 1) % 48)});
    }
    Objects::AutoPtr<Graphics::GeometryNode> starNode = LineNode(*device, star, starPairs, {1.0f, 0.85f, 0.2f});
    Objects::AutoPtr<Graphics::GeometryNode> ringNode = LineNode(*device, ring, ringPairs, {0.3f, 0.9f, 1.0f});
    // Each holder has added its own reference to the one LineNode returned. Dropping that one
    // leaves the holder as owner; without this the nodes would outlive the teardown below.
    starNode->ReleaseRef();
    ringNode->ReleaseRef();
    // Unlike the nodes, the graph comes from a plain new without a counted reference, so no
    // ReleaseRef follows.
    Objects::AutoPtr<Graphics::StyleGraph> graph = RoundTripGraph();
    // Both nodes share the one graph.
    starNode->Style(graph.Get());
    ringNode->Style(graph.Get());

    // The eye is about 9.7 units from the centre, so the ring of radius 4.2 lies well within the
    // depth range of 0.5 to 50.
    Objects::AutoPtr<ARenderCamera> camera = Objects::MakeShared<ARenderCamera>(
        new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({2.0f, -3.0f, -9.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})),
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(0.9f, 1.0f, 0.5f, 50.0f, true)));
    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(device.Get());
    // The pipeline draws through this context, so the camera must be active before it runs.
    camera->Activate(*dc);

    auto* pipeline = new Graphics::APipeline();
    auto* agents = new Graphics::ListOfAgents();
    // The agents are added in working order: nodes are realized, then the swap agent runs their
    // style graph, then the result is drawn.
    agents->Add(new Graphics::RealizeBoxAgent());
    agents->Add(new Graphics::SwapAgent());
    agents->Add(new Graphics::DrawAgent());
    pipeline->Agents(agents);
    Graphics::ARenderNode* nodes[2] = {starNode.Get(), ringNode.Get()};
    Graphics::ListWorld world(nodes, 0, 2);

    // The clear and the pipeline run sit inside the draw, and the draw inside the frame; the calls
    // below close them in reverse order.
    device->BeginFrame(nullptr);
    device->BeginDraw();
    const float clear[4] = {0.08f, 0.08f, 0.12f, 1.0f};
    device->Clear(eClearAll, clear, 1.0f, 0);
    pipeline->Run(*dc, Graphics::TraversalState::NewTraversalState(
                           static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                  &world);
    // Submits the recorded work before the draw ends, so the image is complete when it is read
    // back.
    device->Submit(eSubmitFlush);
    device->EndDraw(false);
    device->EndFrame();

    const std::string path = outDir + "/stylized_lines.png";
    // The result is stored, so a failed save still goes through the whole teardown and only
    // changes the exit code.
    const bool saved =
        Sys::ImageHandler()->SaveTarget(*device, device->RenderTarget(0), OS::Utf8ToUtf16(path).c_str());
    if (saved)
        std::printf("stylized_lines: wrote %s (%d x %d)\n", path.c_str(), width, height);
    else
        std::fprintf(stderr, "stylized_lines: could not write %s\n", path.c_str());

    // The pipeline was made with new and has no holder, so it is deleted by hand, before the
    // shared pipeline state is terminated.
    delete pipeline;
    Graphics::APipeline::Terminate();
    // The holders are emptied by hand because they would otherwise release their objects at the
    // end of main, after the library has shut down. What was made on the device goes first, then
    // the device, then the library.
    starNode = nullptr;
    ringNode = nullptr;
    graph = nullptr;
    dc = nullptr;
    camera = nullptr;
    device = nullptr;
    Graphics::GFXToolkit::Shutdown();
    return saved ? 0 : 1;
}
