// tiled.png: a graph of the host's own (a pass that draws the world into
// "final", and a margin fragment giving the graph's "TileMargin") rendered
// by FragmentTileRender into an image larger than the device's tiles (four
// tiles), each tile drawn with its own camera and border and assembled into
// one picture of a row of boxes.

#include "Example.h"

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/drawing/TileIterator.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "utilities/margins/effects/VE_ExposureMarginFragment.h"
#include "utilities/tiling/FragmentTileRender.h"

namespace Example
{
namespace
{
// Draws its "world" seen by its "camera" into its "final" target, through a
// pipeline of the standard agents.
class WorldPass : public AProcFragment
{
public:
    // The order of the pairs fixes the indices that Run reads: 0 is the world, 1 the camera, 2 the
    // target. Reordering them here without changing Run would fetch parameters of the wrong type.
    WorldPass()
    {
        Name(Objects::Intern(u"WorldPass"));
        // The pairs decay the literals to plain pointers, so names of different lengths still
        // share one type and fit in one list.
        for (auto [name, type] :
             {std::pair{u"world", AParameter::eWorld}, std::pair{u"camera", AParameter::eCamera},
              std::pair{u"final", AParameter::eTarget}})
        {
            Objects::AutoPtr<InParameter> in = new InParameter(this, Objects::Intern(name), type);
            Inputs().Add(in.Get());
        }
        // Run does not write this value. The output is what DrawTiled hands to the graph to add
        // the pass.
        Objects::AutoPtr<OutParameter> out =
            new OutParameter(this, Objects::Intern(u"drawn"), AParameter::eBool);
        Outputs().Add(out.Get());
    }
    // A fresh pass is a full clone, since the class has no members of its own; values set on the
    // inputs are not carried over.
    Objects::IClone* Clone() override { return new WorldPass(); }

    // Draws one tile. The context arrives untyped, so the caller must pass a ScriptInterpreter. A
    // missing input or depth target ends the pass with false before anything is drawn.
    bool Run(void* context) override
    {
        auto* interpreter = static_cast<Graphics::ScriptInterpreter*>(context);
        ATarget* final = Input(2)->AsTarget();
        IRenderCamera* camera = Input(1)->AsCamera();
        Objects::IWorld* world = Input(0)->AsWorld();
        Graphics::ListOfAgents* agents = StandardAgents();
        if (!interpreter || !final || !camera || !world || !agents)
            return false;
        AVirtualDevice& device = *interpreter->VirtualDevice();
        // Sized from the target of this run and not from the whole image, so the depth buffer fits
        // whatever tile is being drawn. It is borrowed from the target cache and given back by the
        // Release at the end.
        ATarget* depth = device.Caches().Targets().AcquireTarget(final->Width(), final->Height(),
                                                                 Objects::EFORMAT_D24_UNORM_S8_UINT);
        if (!depth)
            return false;
        Graphics::APipeline pipeline;
        pipeline.Agents(agents);
        ADrawContext& dc = *interpreter->DrawContext();
        // The camera input is the tile's own, so activating it here picks the part of the image
        // this run draws.
        camera->Activate(dc);
        // The same clear colour in each tile keeps the background continuous across the joins.
        const float sky[4] = {0.85f, 0.87f, 0.9f, 1.0f};
        device.BeginDraw();
        device.BindTargets(1, &final, depth);
        device.Viewport(nullptr);
        device.Clear(eClearAll, sky, 1.0f, 0);
        pipeline.Run(dc,
                     Graphics::TraversalState::NewTraversalState(
                         static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                     world);
        device.Submit(eSubmitFlush);
        device.EndDraw(false);
        // The targets are unbound before the depth buffer is released, so the device does not keep
        // a target that the cache may hand out again.
        device.BindTargets(0, nullptr, nullptr);
        depth->Release();
        return true;
    }
};
} // namespace

Outcome DrawTiled(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    WorldPass* pass = new WorldPass();
    Objects::AutoPtr<FragmentGraph> graph = new FragmentGraph();
    // The graph's border: a margin fragment whose own input says 4 pixels.
    auto* margin = new Graphics::Utilities::VE_ExposureMarginFragment();
    margin->Input(0)->AsFloat2(4.0f, 4.0f);
    // Both fragments join the graph through their first output, which is asked for its
    // OutParameter interface because Output returns a more general type.
    auto out = [](AFragment* f)
    { return static_cast<OutParameter*>(f->Output(0)->GetInterface(OutParameter::InterfaceID())); };
    if (!graph->AddGraph(out(pass), false) || !graph->AddGraph(out(margin), false))
        return {false, "the graph could not be built"};

    Objects::AutoPtr<Graphics::BSPWorld> world = Objects::MakeShared<Graphics::BSPWorld>();
    // The colour comes from the vertices, so one instance serves all nine boxes although each has
    // its own colour.
    Objects::AutoPtr<SolidEffectInstance> solid = Solid(*device, {1, 1, 1}, eColorSourceVertices);
    if (!solid)
        return {false, "Stock_Solid does not load"};
    std::vector<Objects::AutoPtr<Graphics::GeometryNode>> nodes;
    bool added = true;
    for (int i = 0; i < 9; ++i)
    {
        // The centres run from -8.8 to 8.8 in steps of 2.2; the boxes are 1.6 wide, which leaves
        // gaps of 0.6. Heights grow from 1.0 to 3.4, while red rises from 0.2 to 0.84 and blue
        // falls from 0.9 to 0.26.
        const float x = 2.2f * float(i - 4);
        Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
        node->RenderItem(new RenderItem(
            solid.Get(), Box(device, {x - 0.8f, 0.0f, -0.8f}, {x + 0.8f, 1.0f + 0.3f * float(i), 0.8f},
                             {0.2f + 0.08f * float(i), 0.5f, 0.9f - 0.08f * float(i)})));
        // The &= still runs Add for the later boxes after a failure, and one failure is enough to
        // make the result false.
        added &= world->Add(node.Get());
        nodes.push_back(node);
    }
    if (!added)
        return {false, "a box was not added to the world"};

    // Larger than one tile each way: four tiles.
    const vec2<int> tile = TileIterator::RecommendedTileSize(*device);
    // One and a half tiles by one and a quarter, each rounding up to two. Tiles of 1024 x 1024
    // would give an image of 1536 x 1280.
    const vec2<int> size{tile.x + tile.x / 2, tile.y + tile.y / 4};
    // The aspect ratio is that of the whole image, 1.2 in the example above, because the renderer
    // derives the tile cameras from this one.
    Objects::AutoPtr<ARenderCamera> camera =
        LookAt({0.0f, 6.0f, -16.0f}, {0.0f, 1.0f, 0.0f}, 0.9f, float(size.x) / float(size.y), 1.0f, 60.0f);
    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(device);
    Graphics::ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Graphics::Utilities::FragmentTileRender renderer(*device);
    if (!renderer.Initialize(*camera, size, graph.Get(), &interpreter, Objects::EFORMAT_B8G8R8A8_UNORM))
        return {false, "the tiled rendering could not be set up"};
    // The result is kept and not tested at once, so that the interpreter releases what it holds
    // after a failed run too.
    const bool ran = renderer.Run(world.Get());
    interpreter.ReleaseAll();
    // The image is a plain pointer, used while the renderer is still in scope.
    IImage* image = renderer.GetFinalImage();
    if (!ran || !image)
        return {false, "the tiles were not all rendered"};
    if (!Sys::ImageHandler()->SaveImage(*image, OS::Utf8ToUtf16(host.PathOf("tiled.png")).c_str()))
        return {false, "tiled.png could not be written"};
    // The border is read back from the renderer, so the note shows the margin that was really used
    // and not the 4 set above.
    return {true, std::to_string(size.x) + " x " + std::to_string(size.y) + " in tiles of " +
                      std::to_string(tile.x) + " with a border of " + std::to_string(renderer.TileMargin()) +
                      ", by FragmentTileRender"};
}
} // namespace Example
