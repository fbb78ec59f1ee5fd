#pragma once

#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
// A node that counts its attribute realizations.
class CountingNode : public TestNode
{
public:
    CountingNode() : TestNode(0) {}
    void RealizeAttributes(ADrawContext&, TraversalState&) override { ++realized; }
    int realized = 0;
};

// One pooled root state holding a counting node, for agents visited by hand.
struct AgentRig
{
    ADrawContext dc;
    TraversalState* state = NewRootState();
    Objects::AutoPtr<CountingNode> node = Objects::MakeShared<CountingNode>();
    AgentRig() { state->SpatialNode(node); }
    ~AgentRig()
    {
        state->Delete();
        node = nullptr;
    }
    void Items(int n)
    {
        for (int i = 0; i < n; ++i)
            state->AddItem(new Devices::RenderItem());
    }
};
} // namespace PipelineTests
