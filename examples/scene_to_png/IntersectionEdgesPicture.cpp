// intersection_edges.png: two overlapping boxes; the fragment graph
// "IntersectionEdgesFragmentGraph" computes where their surfaces cut each
// other, and a second pass with "IntersectionEdgesDisplayAgent" draws that
// loop (red, the default edge effect) over the boxes.

#include "Example.h"

#include "core/nodes/GeometryNode.h"
#include "hiddenline/intersection/IERenderNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/spatial/IWorldIterator.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/plugins/ScriptPipeRenderer.h"

namespace Example
{
namespace
{
// Sets every input of that name: each fragment of the graph has its own.
template <class Set> void SetInputs(AFragment& graph, const char16_t* name, Set set)
{
    // Walks the inputs by index, since a lookup by name would give a single parameter. Empty slots
    // are skipped, and a name that no input bears changes nothing and reports nothing.
    for (int i = 0; i < graph.InputCount(); ++i)
        if (AParameter* p = graph.Input(i))
            if (p->Name() == Objects::Intern(name))
                set(*p);
}

// Counts the nodes that answer to the IERenderNode interface and passes over all others. A world
// that gives no iterator counts as 0.
int CountNodes(Objects::IWorld& world)
{
    int n = 0;
    Objects::IWorldIterator* it = world.GetIterator(Objects::eSceneFilterOriginal);
    for (Objects::ISpatialNode* node = it ? it->MoveNext() : nullptr; node; node = it->MoveNext())
        if (node->GetInterface(Graphics::IntersectionEdges::IERenderNode::InterfaceID()))
            ++n;
    // The caller owns the iterator and ends it through its own Delete, once the walk has reached
    // null.
    if (it)
        it->Delete();
    return n;
}
} // namespace

// Works in three stages: the graph reads the boxes from `world` and fills `edges`, an ordinary
// pass draws the boxes, and a second pass draws the stored loop over them. Both the number of
// result nodes and the number of red pixels are checked before the picture is saved, so a run that
// computes or draws nothing is reported as a failure.
Outcome DrawIntersectionEdges(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    Objects::AutoPtr<Graphics::ARenderList> world = Objects::MakeShared<Graphics::ARenderList>();
    Objects::AutoPtr<Graphics::ARenderList> edges = Objects::MakeShared<Graphics::ARenderList>();
    // The meshes stay on the processor side, where the computation reads them.
    SimpleMesh* meshes[] = {Box(nullptr, {-1.5f, 0.0f, -1.0f}, {0.5f, 2.0f, 1.0f}, {0.35f, 0.55f, 0.9f}),
                            Box(nullptr, {-0.4f, 0.6f, -0.5f}, {1.4f, 2.6f, 1.6f}, {0.9f, 0.85f, 0.35f})};
    std::vector<Objects::AutoPtr<Graphics::GeometryNode>> nodes;
    for (SimpleMesh* mesh : meshes)
    {
        // Each box gets an effect instance of its own; the colours come from the mesh vertices, so
        // white serves for both.
        SolidEffectInstance* effect = Solid(*device, {1, 1, 1}, eColorSourceVertices);
        if (!mesh || !effect)
            return {false, "the boxes could not be built"};
        nodes.push_back(Objects::MakeShared<Graphics::GeometryNode>());
        nodes.back()->RenderItem(new RenderItem(effect, mesh));
        world->Add(nodes.back().Get());
    }
    Objects::AutoPtr<ARenderCamera> camera = LookAt({4.5f, 4.0f, -5.5f}, {0.0f, 1.2f, 0.0f}, 0.7f,
                                                    float(host.width) / float(host.height), 0.5f, 50.0f);

    // The computation, through the graph made by name.
    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(device);
    Graphics::ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::IClone* made =
        Objects::ObjModel::Factory()->Create(Objects::Intern(u"IntersectionEdgesFragmentGraph"));
    Objects::AutoPtr<FragmentGraph> graph = dynamic_cast<FragmentGraph*>(made);
    if (!graph)
    {
        // The cast gives null both when the factory made nothing and when it made another type;
        // delete accepts null, so this line serves both cases.
        delete made;
        return {false, "the class factory has no IntersectionEdgesFragmentGraph"};
    }
    SetInputs(*graph, u"world", [&](AParameter& p) { p.AsWorld(world.Get()); });
    SetInputs(*graph, u"camera", [&](AParameter& p) { p.AsCamera(camera.Get()); });
    // This list is still empty here, so whatever CountNodes finds in it afterwards came from this
    // run.
    SetInputs(*graph, u"intersectionEdgesWorld", [&](AParameter& p) { p.AsWorld(edges.Get()); });
    SetInputs(*graph, u"multiThreaded", [&](AParameter& p) { p.AsBool(true); });
    if (!interpreter.RenderFragment(graph.Get()))
        return {false, "the intersection-edge graph failed"};
    // The pair count is used only in the closing note, and a graph without a result output reports
    // 0.
    const int pairs = graph->ResultOutput() ? graph->ResultOutput()->AsInt() : 0;
    const int results = CountNodes(*edges);
    // Two boxes form one overlapping pair and are expected to give exactly one node, so none and
    // several both fail.
    if (results != 1)
        return {false, "the graph gave " + std::to_string(results) + " result nodes, not one"};

    // The boxes, then the edges over them: the boxes' items are hidden in
    // the second pass, which visits them only for their stored edges.
    Graphics::ListOfAgents* agents = StandardAgents();
    if (!agents)
        return {false, "a standard agent is missing"};
    Graphics::APipeline pipeline;
    pipeline.Agents(agents);
    const float sky[4] = {0.95f, 0.95f, 0.93f, 1.0f};
    DrawFrame(host, world.Get(), *camera, pipeline, sky);

    // The flag sits on the items themselves and would affect later passes too, so it is taken back
    // below.
    for (auto& node : nodes)
        static_cast<RenderItem*>(node->RenderItem())->RenderHidden(true);
    Objects::AutoPtr<Graphics::ScriptPipeRenderer> pass = new Graphics::ScriptPipeRenderer(
        Objects::Intern(u"RealizeBoxAgent,FrustumAgent,SwapAgent,IntersectionEdgesDisplayAgent,DrawAgent"));
    // The second pass draws through `dc`, so the camera has to be active on that context.
    camera->Activate(*dc);
    device->BeginFrame(nullptr);
    device->BeginDraw();
    device->BindTargets(1, &host.colour, host.depth);
    device->Viewport(nullptr);
    // Only the depth is cleared: the boxes' colours from the first pass stay, while their depth no
    // longer hides edges that lie behind their faces.
    device->Clear(eClearDepth, sky, 1.0f, 0);
    const bool drawn = pass->Render(*dc, world.Get());
    device->Submit(eSubmitFlush);
    device->EndDraw(false);
    device->EndFrame();
    // The items are shown again before the result is tested, so a failed pass does not leave them
    // hidden.
    for (auto& node : nodes)
        static_cast<RenderItem*>(node->RenderItem())->RenderHidden(false);
    if (!drawn)
        return {false, "the edge pass failed"};

    int red = 0;
    const std::vector<uint8_t> pixels = ReadBack(host);
    // The bytes are blue, green, red, alpha, so i + 2 is red. A pixel of red 230, green 20, blue
    // 20 counts; the sky, about 242 in red and green alike, does not, nor does the yellow box,
    // whose green (0.85) is nearly as strong as its red (0.9).
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
        if (pixels[i + 2] > 200 && pixels[i + 1] < 60 && pixels[i] < 60)
            ++red;
    if (red == 0)
        return {false, "no edge pixel was drawn"};
    if (!SavePicture(host, "intersection_edges.png"))
        return {false, "intersection_edges.png could not be written"};
    interpreter.ReleaseAll();
    edges->Clear();
    // Emptying the list does not end the box nodes, because `nodes` holds a reference to each
    // until the function returns.
    world->Clear();
    return {true, "the loop where two boxes cut each other (" + std::to_string(pairs) + " pairs computed, " +
                      std::to_string(red) + " edge pixels)"};
}
} // namespace Example
