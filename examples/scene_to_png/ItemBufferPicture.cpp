// item_buffer.png: a lattice of lines at two depths, seen in perspective,
// through the item buffer stage: the visible parts it leaves under
// "ItemBuffer" are drawn in each node's debug colour, so every far line
// breaks where a near line crosses in front of it.

#include "Example.h"

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "stylization/itembuffer/ItemBufferStage.h"
#include "stylization/itembuffer/ItemBufferSwapAgent.h"
#include "stylization/lines/LineConnectivity.h"

namespace Example
{
namespace
{
// One node holding one straight line (a one-segment line list) with its
// connectivity, which the item buffer's output needs.
Objects::AutoPtr<Graphics::GeometryNode> LineNode(AVirtualDevice& device, const vec3<float>& a, const vec3<float>& b)
{
    // Positions only: the vertices carry no colour, so the effect below takes its colour from the
    // instance. The order of the two calls fixes the indices, a as 0 and b as 1, that the
    // connectivity refers to.
    VertexBufferBuilder vertices(FormatCache::Acquire(eVFPosition));
    vertices.AddPosition(a.x, a.y, a.z);
    vertices.AddPosition(b.x, b.y, b.z);
    Objects::AutoPtr<SimpleMesh> mesh = Objects::MakeShared<SimpleMesh>(Objects::EPRIMITIVE_LINELIST,
                                                                        vertices.ToVertexBuffer());
    SolidEffectInstance* effect = Solid(device, {0.2f, 0.2f, 0.2f}, eColorSourceInstance);
    // A null node is how a missing effect reaches the caller, which has to test each node before
    // using it.
    if (!effect)
        return nullptr;
    Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
    // The same item goes to the node and to the connectivity, so the edge data describes exactly
    // the item that the node draws.
    auto* item = new RenderItem(effect, mesh.Get());
    node->RenderItem(item);
    Objects::AutoPtr<Graphics::LineConnectivityContainer> lines(new Graphics::LineConnectivityContainer());
    Objects::AutoPtr<Graphics::LineConnectivity> c(new Graphics::LineConnectivity(item, Graphics::eEdgeConnectivity));
    // One edge, from vertex 0 to vertex 1 of the line list. A mesh with more segments would need
    // its further index pairs here.
    c->Connectivity({0, 1});
    lines->AddConnectivity(c.Get());
    node->AddRefCountedAttachment(Graphics::LineConnectivityContainer::LineConnectivityContainerID(), lines.Get());
    return node;
}
} // namespace

// Works in two halves over one world: the stage computes the visible parts first, then a small
// pipeline draws them into the host's targets. Each failing step returns at once with its own
// message, and the picture is saved only if the drawing left a mark on the paper.
Outcome DrawItemBuffer(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    Objects::AutoPtr<Graphics::ARenderList> world = Objects::MakeShared<Graphics::ARenderList>();
    std::vector<Objects::AutoPtr<Graphics::GeometryNode>> nodes;
    // Far lines run across (z 1.5), near ones up and down (z -1.5).
    for (int k = 0; k < 7; ++k)
    {
        // t goes from -2.4 at k = 0 to 2.4 at k = 6 in steps of 0.8. The far line then rises by
        // 0.3 and the near one leans by 0.2, so neither is parallel to an axis.
        const float t = -2.4f + 0.8f * float(k);
        nodes.push_back(LineNode(*device, {-3.2f, t, 1.5f}, {3.2f, t + 0.3f, 1.5f}));
        // The camera stands at z = -9, so z = -1.5 is the nearer depth and these lines do the
        // covering.
        nodes.push_back(LineNode(*device, {t, -2.6f, -1.5f}, {t - 0.2f, 2.6f, -1.5f}));
    }
    for (auto& node : nodes)
    {
        if (!node)
            return {false, "a line could not be made"};
        world->Add(node.Get());
    }
    Objects::AutoPtr<ARenderCamera> camera = LookAt({1.2f, 0.8f, -9.0f}, {0.0f, 0.0f, 0.0f}, 0.75f,
                                                    float(host.width) / float(host.height), 0.5f, 50.0f);

    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(device);
    Graphics::ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<Graphics::ItemBufferStage> stage = new Graphics::ItemBufferStage(device, interpreter);
    if (!stage->Initialize(true))
        return {false, "the item buffer stage could not be initialized"};
    // Inputs are found by interned name and must be set before Run.
    AParameterSet& arguments = stage->Arguments();
    arguments[Objects::Intern(u"Camera")]->AsCamera(camera.Get());
    arguments[Objects::Intern(u"World")]->AsWorld(world.Get());
    arguments[Objects::Intern(u"Target")]->AsTarget(host.colour);
    arguments[Objects::Intern(u"DepthStencil")]->AsTarget(host.depth);
    arguments[Objects::Intern(u"lineInputType")]->AsString(u"BaseData");
    const bool ran = stage->Run(0.0, nullptr);
    // Comes before the test of ran, so that the interpreter releases on failure too.
    interpreter.ReleaseAll();
    if (!ran)
        return {false, "the item buffer stage failed"};

    // The visible parts, from the nodes' "ItemBuffer" data.
    Graphics::APipeline pipeline;
    auto* agents = new Graphics::ListOfAgents();
    agents->AddAgent(Objects::Intern(u"SwapAgent"));
    agents->AddAgent(Objects::Intern(u"DrawAgent"));
    pipeline.Agents(agents);
    // Uses the same draw context that the pipeline runs with below.
    camera->Activate(*dc);
    const float paper[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device->BeginFrame(nullptr);
    device->BeginDraw();
    device->BindTargets(1, &host.colour, host.depth);
    device->Viewport(nullptr);
    // The stage was given these same targets, so clearing here keeps anything it left in them out
    // of the picture.
    device->Clear(eClearAll, paper, 1.0f, 0);
    Graphics::TraversalState* root =
        Graphics::TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    // Selects the "ItemBuffer" data for this traversal in place of the nodes' ordinary items.
    root->InputType(Graphics::ItemBufferSwapAgent::ItemBufferID());
    pipeline.Run(*dc, root, world.Get());
    device->Submit(eSubmitFlush);
    device->EndDraw(false);
    device->EndFrame();

    int drawn = 0;
    const std::vector<uint8_t> pixels = ReadBack(host);
    // A pixel counts as drawn when at least one of its first three channels is 240 or less: 240,
    // 255, 255 counts, 241, 241, 241 does not. An empty read-back skips the loop and ends in the
    // failure below.
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
        if (!(pixels[i] > 240 && pixels[i + 1] > 240 && pixels[i + 2] > 240))
            ++drawn;
    if (drawn == 0)
        return {false, "no visible part was drawn"};
    if (!SavePicture(host, "item_buffer.png"))
        return {false, "item_buffer.png could not be written"};
    world->Clear();
    // The word fourteen is fixed text for seven rounds of two lines, so it must change along with
    // the loop above.
    return {true, "fourteen crossing lines, the far ones broken behind the near ones, in " +
                      std::to_string(stage->PassesRun()) + " visibility passes (" + std::to_string(drawn) +
                      " pixels drawn)"};
}
} // namespace Example
