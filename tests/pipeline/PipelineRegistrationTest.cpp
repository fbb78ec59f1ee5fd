/*
 * Checks that agents created by name draw each of 300 nodes in a BSP world exactly once, with and
 * without multi-threading. Each case builds its own device, context, world and pipeline, and
 * RecordDraw counts draws per item in a shared map.
 */
#include "core/bsp/BSPWorld.h"
#include "library/GFXToolkit.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/DrawTestSupport.h"

namespace PipelineTests
{
using DeviceTests::MakeMesh;
using DeviceTests::Solid;

// A pipeline of agents made from the prototypes that start-up registers,
// over a BSP world of geometry nodes, in each way a pass can run.
TEST(PipelineByName, AgentsFromTheFactoryDrawEveryGeometryNodeOfABSPWorldOnce)
{
    ASSERT_TRUE(GFXToolkit::Initialize());
    struct Case
    {
        const Vyx::wchar* device;
        bool multiThreaded;
    } cases[] = {{u"RecordingDevice", false}, {u"RecordingDevice", true}, {u"VirtualDeviceGLCore", true}};
    for (const Case& c : cases)
    {
        Objects::AutoPtr<Devices::RecordingDevice> device =
            Objects::MakeShared<Devices::RecordingDevice>(c.device, true);
        ADrawContext* dc = NewContext(device);
        Devices::IRenderGeom* mesh =
            MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0, 0, 1, 0, 1, -1, 0});
        Devices::EffectInstance* red = Solid(*device, 1, 0, 0);
        Objects::AutoPtr<BSPWorld> world = Objects::MakeShared<BSPWorld>();
        for (int i = 0; i < 300; ++i)
        {
            // Mesh and effect are shared, but each node gets its own item, whose address is the
            // key RecordDraw counts under.
            auto* node = new GeometryNode();
            // Drawn through a callback: the count is the pipeline's, whatever
            // the device does with concurrent draws.
            node->RenderItem(new Devices::RenderItem(red, mesh, &RecordDraw));
            // Integer division lays the nodes out in 10 columns and 30 rows: i = 123 gets the box
            // from (3, 12, 0) to (3.5, 12.5, 1). Half-unit gaps keep the boxes apart.
            Objects::SBox3 box(vec3<double>{double(i % 10), double(i / 10), 0},
                               vec3<double>{i % 10 + 0.5, i / 10 + 0.5, 1});
            node->WorldBox(box);
            world->Add(node);
        }
        APipeline pipeline;
        auto* agents = new ListOfAgents();
        ASSERT_TRUE(agents->AddAgent(Objects::Intern(u"CellAgent")));
        // Has to precede the draw agent, because it puts the node's item into the state.
        agents->Add(new ItemAgent());
        ASSERT_TRUE(agents->AddAgent(Objects::Intern(u"DrawAgent")));
        pipeline.Agents(agents);
        pipeline.MultiThreaded(c.multiThreaded);
        // The map is global, so counts from the previous case must go first.
        gDrawnItems.clear();
        pipeline.Run(
            *dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            world);
        // The size shows that no node was missed; the loop below shows that none was drawn twice.
        EXPECT_EQ(gDrawnItems.size(), 300u)
            << Vyx::OS::Utf16ToUtf8(c.device) << " multi-threaded " << c.multiThreaded;
        for (auto& [item, count] : gDrawnItems)
            EXPECT_EQ(count, 1);
        // World and context are let go before the device they were used with.
        world = nullptr;
        dc->ReleaseRef();
        device = nullptr;
        APipeline::Terminate();
    }
    GFXToolkit::Shutdown();
}
} // namespace PipelineTests
