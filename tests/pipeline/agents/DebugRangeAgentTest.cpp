/*
 * Checks that a DebugRangeAgent numbers the nodes it visits and lets through just those in a
 * chosen range, first by direct visits and then in a multithreaded pipeline. Its first two inputs
 * are the inclusive ends of the range.
 */
#include "tests/pipeline/AgentRigTestSupport.h"

#include "pipeline/agents/DebugRangeAgent.h"

namespace PipelineTests
{
TEST(DebugRangeAgent, LetsOnlyTheChosenCountedNodesThrough)
{
    AgentRig rig;
    auto* debug = new DebugRangeAgent();
    // Numbers start at 0, so the range 5..5 admits the sixth of the eight visits below.
    debug->Inputs()[0]->AsInt(5);
    debug->Inputs()[1]->AsInt(5);
    EXPECT_TRUE(debug->BeginPass(rig.dc, nullptr, false));
    std::vector<EAgentControl> results;
    for (int i = 0; i < 8; ++i)
        results.push_back(debug->Visit(rig.dc, rig.state, nullptr));
    const std::vector<EAgentControl> expect = {ePrune, ePrune,    ePrune, ePrune,
                                               ePrune, eContinue, ePrune, ePrune};
    EXPECT_EQ(results, expect);
    // Group nodes pass uncounted.
    rig.node->children.push_back(rig.node);
    // Having a child makes the node a group: it continues though 8 lies outside 5..5, and the
    // counter stays at 8.
    EXPECT_EQ(debug->Visit(rig.dc, rig.state, nullptr), eContinue);
    EXPECT_EQ(debug->Counter(), 8);
    rig.node->children.clear();
    debug->Delete();
}

TEST(DebugRangeAgent, EveryCountedNodeOfAParallelPassGetsANumberOfItsOwn)
{
    Devices::Sys::Initialize();
    Objects::AutoPtr<Devices::RecordingDevice> device =
        Objects::MakeShared<Devices::RecordingDevice>(u"RecordingDevice", true);
    ADrawContext* dc = NewContext(device);
    TestWorld world;
    world.MakeTree(40, 1, 0);
    NamedPipeline p("DebugRangeAgent");
    p.pipeline.MultiThreaded(true);
    // Exactly first..last pass: 10 of the 40 leaves, whatever the threads do.
    p.agents[0]->Inputs()[0]->AsInt(10);
    p.agents[0]->Inputs()[1]->AsInt(19);
    auto* list = p.pipeline.Agents();
    auto* recorder = new RecordingAgent();
    // Placed behind the debug agent, the recorder sees just the nodes that were let through. Two
    // nodes sharing a number would change its count of 10.
    list->Add(recorder);
    p.Run(*dc, &world);
    EXPECT_EQ(static_cast<DebugRangeAgent*>(p.agents[0])->Counter(), 40);
    EXPECT_EQ(int(recorder->visits.size()), 10);
    dc->ReleaseRef();
    device = nullptr;
    Devices::Sys::Shutdown();
}
} // namespace PipelineTests
