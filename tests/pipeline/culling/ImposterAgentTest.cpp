/*
 * Checks that the agent gathers small, distant boxes and draws them as instances in one call
 * instead of node by node. The direct tests open a pass with BeginPass, feed boxes through Visit,
 * then call GetDeferred, which draws what was collected and empties the collection. The result of
 * Visit steers the traversal: ePrune stops at a node, eContinue lets it go on. Outcomes are read
 * from the recording device's log and the agent's counters. The last test takes the same path
 * through a whole pipeline over a BSP world.
 */
#include "core/bsp/BSPCell.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
namespace
{
// Cleanup sits in the destructor, so it also runs when a failed ASSERT returns from a test early.
struct ImposterRig
{
    Devices::RecordingDevice* device;
    ADrawContext* dc;
    ImposterAgent* agent = new ImposterAgent();
    Objects::AutoPtr<TestNode> node = Objects::MakeShared<TestNode>(0);
    TraversalState* state = NewRootState();

    ImposterRig()
    {
        Devices::Sys::Initialize();
        device = Objects::MakeShared<Devices::RecordingDevice>().Detach();
        dc = NewContext(device);
        state->SpatialNode(node);
    }
    ~ImposterRig()
    {
        // The state goes first because it still names the node, and the agent goes before the
        // context and device it drew with. Shutdown comes last, after the device reference is
        // given up.
        state->Delete();
        agent->Delete();
        node = nullptr;
        dc->ReleaseRef();
        device->ReleaseRef();
        Devices::Sys::Shutdown();
    }
    // Puts level, box and culling state straight into the state, so a test chooses the band itself
    // without an LOD agent. The node is not set here: it stays whatever SpatialNode last named.
    EAgentControl Visit(int geomLOD, const Objects::SBox3& box, unsigned cull = 0x80)
    {
        state->GeomLOD(geomLOD);
        state->CurrentBox(box);
        state->CullingState(cull);
        return agent->Visit(*dc, state, nullptr);
    }
};

const Objects::SBox3 kBox(vec3<double>{1, 2, 3}, vec3<double>{2, 4, 7});
} // namespace

TEST(ImposterAgent, CollectsTheImposterBandAndDrawsItOnce)
{
    ImposterRig rig;
    ASSERT_TRUE(rig.agent->BeginPass(*rig.dc, nullptr, false));
    EXPECT_EQ(rig.Visit(1, kBox), ePrune);
    EXPECT_EQ(rig.Visit(2, kBox), eContinue);
    // Level 2 alone continues, as the visit before shows, so this ePrune comes from the culling
    // state 0x200. The box is not collected either: the count stays at the 1 from the first visit.
    EXPECT_EQ(rig.Visit(2, kBox, 0x200), ePrune) << "held back for an occlusion answer";
    EXPECT_EQ(rig.agent->CollectedCount(), 1);
    rig.device->ClearLog();
    EXPECT_EQ(rig.agent->GetDeferred(*rig.dc), nullptr);
    const auto lines = DrawLines(*rig.device);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), " x1") << "one instanced draw";
    EXPECT_EQ(rig.agent->DrawnBoxCount(), 1);
    EXPECT_EQ(rig.agent->CollectedCount(), 0);
    float record[8];
    ImposterAgent::InstanceRecord(kBox, record);
    // The record holds the box's extents, a 1, its minimum corner and a 0. For kBox the extents
    // are 2-1=1, 4-2=2 and 7-3=4, and the corner is 1, 2, 3.
    const float expect[8] = {1, 2, 4, 1, 1, 2, 3, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(record[i], expect[i]) << i;
    // Nothing collected: nothing drawn, no new instance buffer.
    Devices::AVertexBuffer* last = rig.agent->LastInstanceBuffer();
    rig.device->ClearLog();
    EXPECT_EQ(rig.agent->GetDeferred(*rig.dc), nullptr);
    EXPECT_TRUE(DrawLines(*rig.device).empty());
    EXPECT_EQ(rig.agent->LastInstanceBuffer(), last);
    rig.agent->EndPass(*rig.dc, nullptr);
}

TEST(ImposterAgent, CellsStayWhenNoImpostersAreDrawnForThem)
{
    ImposterRig rig;
    rig.agent->Inputs()[ImposterAgent::DrawImposterForCellName()]->AsBool(false);
    rig.agent->BeginPass(*rig.dc, nullptr, false);
    Graphics::BSPCell* cell = new Graphics::BSPCell(0);
    // The agent tells cells from other nodes by the state's spatial node, so the same box and
    // level give eContinue here and ePrune once the rig's node is back.
    rig.state->SpatialNode(cell);
    EXPECT_EQ(rig.Visit(1, kBox), eContinue);
    EXPECT_EQ(rig.agent->CollectedCount(), 0);
    rig.state->SpatialNode(rig.node);
    EXPECT_EQ(rig.Visit(1, kBox), ePrune);
    EXPECT_EQ(rig.agent->CollectedCount(), 1);
    rig.agent->GetDeferred(*rig.dc);
    // The state names the rig's node again by now, so it is not left pointing at the deleted cell.
    delete cell;
}

TEST(ImposterAgent, UnusableEffectRefusesThePassAndItsBoxesAreDroppedSafely)
{
    ImposterRig rig;
    // Declared after the rig, so this reference is dropped before the rig's destructor shuts the
    // system down.
    Objects::AutoPtr<Devices::EffectInstance> solid(SolidOn(*rig.device, 1, 1, 1));
    rig.agent->Inputs()[ImposterAgent::ImposterEffectName()]->AsCountedObject(solid.Get());
    EXPECT_FALSE(rig.agent->BeginPass(*rig.dc, nullptr, false));
    // A refused pass does not stop collection. GetDeferred then has to empty the collection
    // without drawing, or the box would carry over into the next pass.
    EXPECT_EQ(rig.Visit(1, kBox), ePrune) << "boxes are still collected";
    rig.device->ClearLog();
    EXPECT_EQ(rig.agent->GetDeferred(*rig.dc), nullptr);
    EXPECT_TRUE(DrawLines(*rig.device).empty());
    EXPECT_EQ(rig.agent->CollectedCount(), 0);
    rig.agent->EndPass(*rig.dc, nullptr);
    // Unchanged input: the held effect is kept and the pass goes ahead.
    EXPECT_TRUE(rig.agent->BeginPass(*rig.dc, nullptr, false));
    EXPECT_EQ(rig.agent->Effect(), solid.Get());
    rig.agent->EndPass(*rig.dc, nullptr);
}

TEST(ImposterAgent, ReplacedMeshIsDrawnAtTheNextPass)
{
    ImposterRig rig;
    rig.agent->BeginPass(*rig.dc, nullptr, false);
    auto* mesh = rig.agent->Inputs()[ImposterAgent::ImposterMeshName()]->AsCountedObject();
    EXPECT_NE(mesh, nullptr) << "the draw manager's box mesh";
    rig.agent->EndPass(*rig.dc, nullptr);
    Objects::AutoPtr<Devices::IRenderGeom> tri(
        DeviceTests::MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {0, 0, 0, 1, 0, 0, 0, 1, 0}));
    rig.agent->Inputs()[ImposterAgent::ImposterMeshName()]->AsCountedObject(tri.Get());
    // Marks the input as changed so that the next BeginPass takes up the new mesh; the earlier
    // pass already ran with the box mesh.
    rig.agent->Inputs()[ImposterAgent::ImposterMeshName()]->IsDirty(true);
    rig.agent->BeginPass(*rig.dc, nullptr, false);
    rig.Visit(1, kBox);
    rig.device->ClearLog();
    rig.agent->GetDeferred(*rig.dc);
    const auto lines = DrawLines(*rig.device);
    ASSERT_EQ(lines.size(), 1u);
    // Comparing the whole log line tells the triangle from the box mesh, which the ending x1 alone
    // could not do.
    EXPECT_EQ(lines[0], "DrawMesh 4 3 0 x1") << "the triangle, once per collected box";
    rig.agent->EndPass(*rig.dc, nullptr);
}
} // namespace PipelineTests

#include "core/bsp/BSPWorld.h"
#include "platform/objects/model/AutoPtr.h"

namespace PipelineTests
{
TEST(ImposterAgent, FarCellsOfABSPWorldBecomeOneInstancedDraw)
{
    Devices::Sys::Initialize();
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    ADrawContext* dc = NewContext(device);
    LookAtOrigin(*dc);
    dc->ViewportSize(256, 256);
    // A cluster of small nodes far away: its cell projects to a few pixels,
    // the imposter band, while each node alone would be invisible.
    Objects::AutoPtr<BSPWorld> world = Objects::MakeShared<BSPWorld>();
    Devices::EffectInstance* red = SolidOn(*device, 1, 0, 0);
    for (int cluster = 0; cluster < 1; ++cluster)
        for (int i = 0; i < 27; ++i)
        {
            auto* node = new GeometryNode();
            node->RenderItem(new Devices::RenderItem(red, nullptr));
            // Spreads the nodes over a 3 by 3 by 3 grid. For i = 14 the offsets are x = 0.4, y =
            // 0.2 and z = 30.2, and the whole cluster is only about 0.41 wide.
            const double x = 0.2 * (i % 3), y = 0.2 * ((i / 3) % 3), z = 30.0 + 0.2 * (i / 9);
            Objects::SBox3 box(vec3<double>{x, y, z}, vec3<double>{x + 0.01, y + 0.01, z + 0.01});
            node->WorldBox(box);
            world->Add(node);
        }
    NamedPipeline p(kStandardList);
    p.Run(*dc, world);
    const auto lines = DrawLines(*device);
    ASSERT_EQ(lines.size(), 1u) << "no node drawn on its own, one instanced draw";
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), " x1") << lines[0];
    EXPECT_EQ(p.Find<ImposterAgent>()->DrawnBoxCount(), 1);
    // Without imposters for cells the cell leaves the band and its nodes,
    // each in the invisible band, are pruned one by one.
    p.Find<LODAgent>()->PassStrategy()->DrawImpostorsForCells(false);
    device->ClearLog();
    p.Run(*dc, world);
    EXPECT_TRUE(DrawLines(*device).empty());
    // Still the 1 of the first run: a run that collects nothing leaves this count as it was.
    EXPECT_EQ(p.Find<ImposterAgent>()->DrawnBoxCount(), 1);
    // The pointers are cleared by hand because at the end of the scope they would be released only
    // after Shutdown.
    world = nullptr;
    dc->ReleaseRef();
    device = nullptr;
    Devices::Sys::Shutdown();
}
} // namespace PipelineTests
