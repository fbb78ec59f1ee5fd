/*
 * Checks that an OutputAgent takes the items of original nodes into its list, and that the list
 * grows across passes once clearing is off.
 */
#include "tests/pipeline/AgentRigTestSupport.h"

#include "pipeline/agents/OutputAgent.h"

namespace PipelineTests
{
TEST(OutputAgent, CopiesItemsOfOriginalNodesAndAccumulatesWithoutClearing)
{
    auto* output = new OutputAgent();
    output->Inputs()[Objects::Intern(u"ClearOutputs")]->AsBool(false);
    for (int pass = 1; pass <= 2; ++pass)
    {
        // The rig is new in each pass while the agent stays, so the list can hold 2 and then 4
        // states only by surviving BeginPass.
        AgentRig rig;
        rig.Items(2);
        output->BeginPass(rig.dc, nullptr, false);
        EXPECT_EQ(output->Visit(rig.dc, rig.state, nullptr), eContinue);
        EXPECT_EQ(rig.state->RenderItems().Count(), 0);
        EXPECT_EQ(output->List()->Count(), 2 * pass);
    }
    // Nodes that are not originals are left alone.
    class Copy : public CountingNode
    {
    public:
        bool IsOriginal() override { return false; }
    };
    AgentRig rig;
    Objects::AutoPtr<Copy> copy = Objects::MakeShared<Copy>();
    // Replaces the rig's node with one that denies being original; its item then stays in the
    // state.
    rig.state->SpatialNode(copy);
    rig.Items(1);
    EXPECT_EQ(output->Visit(rig.dc, rig.state, nullptr), eContinue);
    EXPECT_EQ(rig.state->RenderItems().Count(), 1);
    copy = nullptr;
    output->Delete();
}
} // namespace PipelineTests
