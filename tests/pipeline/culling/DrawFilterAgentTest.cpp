#include <set>

#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
namespace
{
// A node that counts its attribute realizations.
class CountingNode : public TestNode
{
public:
    CountingNode() : TestNode(0) {}
    void RealizeAttributes(ADrawContext&, TraversalState&) override { ++realized; }
    int realized = 0;
};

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
} // namespace

TEST(DrawFilterAgent, PrunesNodesNotToBeDrawnAfterRealizingTheirAttributes)
{
    struct Case
    {
        unsigned flags;
        EAgentControl draw, shadow;
    };
    const Case cases[] = {{0, eContinue, eContinue},
                          {ItemFlag::NotDrawn, ePrune, eContinue},
                          {ItemFlag::DrawnByMergedBuffer, ePrune, eContinue},
                          {ItemFlag::Hidden, ePrune, eContinue},
                          {ItemFlag::NoCastShadow, eContinue, ePrune}};
    auto* filter = new DrawFilterAgent();
    auto* shadow = new ShadowCastingFilterAgent();
    for (const Case& c : cases)
    {
        AgentRig rig;
        rig.node->ItemFlags(c.flags);
        EXPECT_FALSE(filter->BeginPass(rig.dc, nullptr, false));
        EXPECT_EQ(rig.dc.SceneFilter(), int(Objects::eSceneFilterDrawing));
        EXPECT_EQ(filter->Visit(rig.dc, rig.state, nullptr), c.draw) << c.flags;
        EXPECT_EQ(rig.node->realized, 1);
        EXPECT_EQ(shadow->Visit(rig.dc, rig.state, nullptr), c.shadow) << c.flags;
    }
    filter->Delete();
    shadow->Delete();
}

TEST(GatherAgent, SplitsItemsIntoStatesOfTheirOwn)
{
    AgentRig rig;
    rig.Items(3);
    auto* gather = new GatherAgent();
    gather->BeginPass(rig.dc, nullptr, false);
    EXPECT_EQ(gather->Visit(rig.dc, rig.state, nullptr), eSkipAgents);
    ASSERT_EQ(gather->List()->Count(), 3);
    EXPECT_EQ((*gather->List())[1]->RenderItems().Count(), 1);
    EXPECT_EQ(rig.state->RenderItems().Count(), 0);
    // A new pass starts from an empty list; with batching off nodes pass.
    gather->Inputs()[Objects::Intern(u"BatchDrawables")]->AsBool(false);
    gather->BeginPass(rig.dc, nullptr, false);
    EXPECT_EQ(gather->List()->Count(), 0);
    rig.Items(2);
    EXPECT_EQ(gather->Visit(rig.dc, rig.state, nullptr), eContinue);
    EXPECT_EQ(rig.state->RenderItems().Count(), 2);
    EXPECT_EQ(gather->GetInterface(GatherAgent::InterfaceID()), gather);
    gather->Delete();
}

TEST(OutputAgent, CopiesItemsOfOriginalNodesAndAccumulatesWithoutClearing)
{
    auto* output = new OutputAgent();
    output->Inputs()[Objects::Intern(u"ClearOutputs")]->AsBool(false);
    for (int pass = 1; pass <= 2; ++pass)
    {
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
    rig.state->SpatialNode(copy);
    rig.Items(1);
    EXPECT_EQ(output->Visit(rig.dc, rig.state, nullptr), eContinue);
    EXPECT_EQ(rig.state->RenderItems().Count(), 1);
    copy = nullptr;
    output->Delete();
}

TEST(DebugRangeAgent, LetsOnlyTheChosenCountedNodesThrough)
{
    AgentRig rig;
    auto* debug = new DebugRangeAgent();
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
    list->Add(recorder);
    p.Run(*dc, &world);
    EXPECT_EQ(static_cast<DebugRangeAgent*>(p.agents[0])->Counter(), 40);
    EXPECT_EQ(int(recorder->visits.size()), 10);
    dc->ReleaseRef();
    device = nullptr;
    Devices::Sys::Shutdown();
}

TEST(TextAgent, CollectsTextNodesWhenEnabled)
{
    class TextEffect : public Devices::EffectInstance
    {
    public:
        TextEffect() : EffectInstance(nullptr) {}
        void* GetInterface(Objects::UString* id) override
        {
            return id == Objects::Intern(u"TextEffectInstance") ? this : EffectInstance::GetInterface(id);
        }
    };
    struct Case
    {
        bool enable, skip, textFirst;
        EAgentControl result;
        int listed, left;
    };
    const Case cases[] = {{false, false, true, eContinue, 0, 2},
                          {true, false, true, eContinue, 1, 2},
                          {true, true, true, eSkipAgents, 1, 0},
                          {true, true, false, eContinue, 0, 2}};
    for (const Case& c : cases)
    {
        AgentRig rig;
        rig.state->AddItem(new Devices::RenderItem(c.textFirst ? new TextEffect() : nullptr, nullptr));
        rig.state->AddItem(new Devices::RenderItem(new TextEffect(), nullptr));
        auto* text = new TextAgent();
        text->Inputs()[Objects::Intern(u"EnableTextAgent")]->AsBool(c.enable);
        text->Inputs()[Objects::Intern(u"CollectAndSkipTextObject")]->AsBool(c.skip);
        text->BeginPass(rig.dc, nullptr, false);
        EXPECT_EQ(text->Visit(rig.dc, rig.state, nullptr), c.result);
        EXPECT_EQ(text->List()->Count(), c.listed);
        int left = 0;
        for (int i = 0; i < rig.state->RenderItems().Count(); ++i)
            left += rig.state->RenderItems()[i] != nullptr;
        EXPECT_EQ(left, c.left);
        text->Delete();
    }
}
} // namespace PipelineTests
