/*
 * Checks that a GatherAgent moves a node's items into a list of one-item states when batching is
 * on, and leaves them in place when it is off.
 */
#include "tests/pipeline/AgentRigTestSupport.h"

#include "pipeline/agents/GatherAgent.h"

namespace PipelineTests
{
TEST(GatherAgent, SplitsItemsIntoStatesOfTheirOwn)
{
    AgentRig rig;
    rig.Items(3);
    auto* gather = new GatherAgent();
    gather->BeginPass(rig.dc, nullptr, false);
    EXPECT_EQ(gather->Visit(rig.dc, rig.state, nullptr), eSkipAgents);
    ASSERT_EQ(gather->List()->Count(), 3);
    EXPECT_EQ((*gather->List())[1]->RenderItems().Count(), 1);
    // The items were moved, not copied, which is why eSkipAgents loses nothing for later agents.
    EXPECT_EQ(rig.state->RenderItems().Count(), 0);
    // A new pass starts from an empty list; with batching off nodes pass.
    gather->Inputs()[Objects::Intern(u"BatchDrawables")]->AsBool(false);
    gather->BeginPass(rig.dc, nullptr, false);
    EXPECT_EQ(gather->List()->Count(), 0);
    // The first visit emptied the state, so it needs new items to show that they stay.
    rig.Items(2);
    EXPECT_EQ(gather->Visit(rig.dc, rig.state, nullptr), eContinue);
    EXPECT_EQ(rig.state->RenderItems().Count(), 2);
    EXPECT_EQ(gather->GetInterface(GatherAgent::InterfaceID()), gather);
    gather->Delete();
}
} // namespace PipelineTests
