/*
 * Checks the symbol occlusion agent on a device without occlusion queries, where it must stay
 * disabled and leave states alone, and on a GL device, where the sample threshold decides
 * visibility. The threshold is an agent input, set before BeginPass.
 */
#include "pipeline/occlusion/SymbolOcclusionAgent.h"
#include "core/nodes/GeometryNode.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/PipelineTestSupport.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace PipelineTests
{
TEST(SymbolOcclusionAgentTest, OtherNodesPassAndThresholdsAreSafe)
{
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    ADrawContext* dc = NewContext(device);
    auto* agent = new SymbolOcclusionAgent();
    agent->Inputs()[Objects::Intern(u"OcclusionThreshold")]->AsInt(-5);
    EXPECT_FALSE(agent->BeginPass(*dc, nullptr, false));
    EXPECT_FALSE(agent->Enabled()) << "the recording device has no occlusion queries";
    Objects::AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
    TraversalState* state = NewRootState();
    state->SpatialNode(node.Get());
    // Kept from before the visit, to show that the agent changes neither the culling state nor the
    // items of a plain geometry node.
    const ECullState before = state->CullingState();
    EXPECT_EQ(agent->Visit(*dc, state, nullptr), eContinue);
    EXPECT_EQ(state->CullingState(), before);
    EXPECT_EQ(state->RenderItems().Count(), 0);
    EXPECT_EQ(agent->GetDeferred(*dc), nullptr);
    state->Delete();
    agent->Delete();
    dc->ReleaseRef();
    EXPECT_EQ(SymbolOcclusionAgent::ViewportBit(3), 8u);
    // Viewport 3 gives 1 << 3 = 8. Indices outside 0 to 31 have no bit in a 32-bit mask and must
    // give 0, since shifting by them is undefined.
    EXPECT_EQ(SymbolOcclusionAgent::ViewportBit(32), 0u);
    EXPECT_EQ(SymbolOcclusionAgent::ViewportBit(-1), 0u);
}

class SymbolOcclusionGL : public DeviceTests::GLDeviceTest
{
};

TEST_F(SymbolOcclusionGL, ANegativeThresholdCountsAsZero)
{
    ADrawContext* dc = NewContext(&Device());
    auto* agent = new SymbolOcclusionAgent();
    const struct
    {
        int threshold;
        uint64_t samples;
        // Visible means strictly more samples than the threshold: with 3, 3 samples are hidden and
        // 4 visible. The case -5 with 0 samples shows the clamp, as 0 > -5 would otherwise count
        // as visible.
        bool visible;
    } cases[] = {{-5, 1, true}, {-5, 0, false}, {0, 1, true}, {3, 3, false}, {3, 4, true}};
    for (const auto& c : cases)
    {
        agent->Inputs()[Objects::Intern(u"OcclusionThreshold")]->AsInt(c.threshold);
        // A pass is begun for each case after its input is set, so the count is judged by that
        // case's threshold.
        agent->BeginPass(*dc, nullptr, false);
        ASSERT_TRUE(agent->Enabled());
        EXPECT_EQ(agent->IsVisibleCount(c.samples), c.visible) << c.threshold << " " << c.samples;
    }
    agent->Delete();
    dc->ReleaseRef();
}
} // namespace PipelineTests
