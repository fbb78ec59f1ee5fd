#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
namespace
{
// An effect instance that answers a chosen transparency and, optionally,
// the text effect's interface.
class TestEffect : public Devices::EffectInstance
{
public:
    TestEffect(bool transparent, bool text) : EffectInstance(nullptr), mTransparent(transparent), mText(text)
    {
    }
    void* GetInterface(Objects::UString* id) override
    {
        if (mText && id == Objects::Intern(u"TextEffectInstance"))
            return this;
        return EffectInstance::GetInterface(id);
    }
    bool IsTransparent(const ADrawContext&, const vec4<float>*) const override { return mTransparent; }

private:
    bool mTransparent;
    bool mText;
};

// A transparency agent and a state holding items with the given effects
// (null for an empty entry).
struct TransparencyRig
{
    ADrawContext dc;
    TransparencyAgent* agent = new TransparencyAgent();
    Objects::AutoPtr<TestNode> node = Objects::MakeShared<TestNode>(0);
    TraversalState* state = NewRootState();
    std::vector<Devices::EffectInstance*> effects;

    TransparencyRig() { state->SpatialNode(node); }
    ~TransparencyRig()
    {
        state->Delete();
        agent->Delete();
        node = nullptr;
    }
    void
    Items(const std::vector<int>& kinds) // 0 opaque, 1 transparent, 2 transparent text, -1 empty, 3 no effect
    {
        for (int k : kinds)
        {
            if (k < 0)
            {
                state->AddItem(nullptr);
                continue;
            }
            Devices::EffectInstance* e = k == 3 ? nullptr : new TestEffect(k != 0, k == 2);
            state->AddItem(new Devices::RenderItem(e, nullptr));
        }
    }
    void Input(const wchar* name, bool value) { agent->Inputs()[Objects::Intern(name)]->AsBool(value); }
    EAgentControl Visit()
    {
        agent->BeginPass(dc, nullptr, false);
        return agent->Visit(dc, state, nullptr);
    }
    TraversalStateList& List() { return *agent->List(); }
    int NullCount()
    {
        int n = 0;
        for (int i = 0; i < state->RenderItems().Count(); ++i)
            n += state->RenderItems()[i] == nullptr;
        return n;
    }
};
} // namespace

TEST(TransparencyAgent, TransparentItemsMoveToTheListAtTheirPositions)
{
    TransparencyRig rig;
    rig.Items({0, 1, 3, 1});
    Devices::IRenderItem* second = rig.state->RenderItems()[1];
    EXPECT_EQ(rig.Visit(), eContinue);
    ASSERT_EQ(rig.List().Count(), 1);
    TraversalState* collected = rig.List()[0];
    ASSERT_EQ(collected->RenderItems().Count(), 4);
    EXPECT_EQ(collected->RenderItems()[0], nullptr);
    EXPECT_EQ(collected->RenderItems()[1], second);
    EXPECT_EQ(collected->RenderItems()[2], nullptr);
    EXPECT_NE(collected->RenderItems()[3], nullptr);
    EXPECT_EQ(collected->SyncObject(), nullptr);
    EXPECT_EQ(rig.state->RenderItems()[1], nullptr);
    EXPECT_NE(rig.state->RenderItems()[0], nullptr) << "opaque stays";
    EXPECT_NE(rig.state->RenderItems()[2], nullptr) << "no effect stays";
}

TEST(TransparencyAgent, OutcomesPerOption)
{
    struct Case
    {
        const char* what;
        std::vector<int> items;
        bool discard, keepText;
        EAgentControl result;
        int listed, nulled;
    };
    const Case cases[] = {
        {"all transparent", {1, 1}, false, false, eSkipAgents, 1, 2},
        {"discarded", {1, 0}, true, false, eContinue, 0, 1},
        {"text kept and collected", {2}, false, true, eContinue, 1, 0},
        {"text not kept without the option", {2}, false, false, eSkipAgents, 1, 1},
        {"empty entries count as removed", {-1, 1}, false, false, eSkipAgents, 1, 2},
        {"no items", {}, false, false, eSkipAgents, 0, 0},
    };
    for (const Case& c : cases)
    {
        TransparencyRig rig;
        rig.Items(c.items);
        rig.Input(u"DiscardTransparentObjects", c.discard);
        rig.Input(u"KeepTextObjects", c.keepText);
        EXPECT_EQ(rig.Visit(), c.result) << c.what;
        EXPECT_EQ(rig.List().Count(), c.listed) << c.what;
        EXPECT_EQ(rig.NullCount(), c.nulled) << c.what;
    }
}

TEST(TransparencyAgent, TransparentOverrideSplitsTheNodePerItemUnlessTheOriginalIsTested)
{
    TransparencyRig rig;
    rig.Items({0, 0, 0});
    Objects::AutoPtr<Devices::EffectInstance> glass(new TestEffect(true, false));
    rig.dc.OverrideEffectInstance(glass.Get());
    EXPECT_EQ(rig.Visit(), eSkipAgents);
    EXPECT_EQ(rig.List().Count(), 3);
    EXPECT_EQ(rig.List()[2]->RenderItems().Count(), 1);
    EXPECT_EQ(rig.state->RenderItems().Count(), 0);

    TransparencyRig original;
    original.Items({0, 0, 0});
    original.dc.OverrideEffectInstance(glass.Get());
    original.Input(u"TestTransparencyOfOriginalObject", true);
    EXPECT_EQ(original.Visit(), eContinue);
    EXPECT_EQ(original.List().Count(), 0);
    EXPECT_EQ(original.NullCount(), 0);
}

TEST(TransparencyAgent, OpaqueListLeavesTransparentItemsForTheTransparentPass)
{
    Devices::Sys::Initialize();
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    ADrawContext* dc = NewContext(device);
    LookAtOrigin(*dc);
    QuadScene scene;
    scene.Add(-2, -2, 2, 2, 0, SolidOn(*device, 1, 0, 0));
    GeometryNode* glass = scene.Add(-1, -1, 1, 1, 1, SolidOn(*device, 0, 0, 1, 0.5f));
    ListWorld world = scene.World();
    NamedPipeline p(
        "DrawFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,SwapAgent,TextureAgent,"
        "TextAgent,TransparencyAgent,DrawAgent");
    p.Run(*dc, &world);
    EXPECT_EQ(DrawLines(*device).size(), 1u) << "only the opaque quad is drawn now";
    auto* list = static_cast<TraversalStateList*>(
        p.Find<TransparencyAgent>()->Outputs()[TransparencyAgent::TransparencyListName()]->AsCountedObject());
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ((*list)[0]->RenderNode(), glass);
    // A later pass draws the list.
    device->ClearLog();
    list->Draw(*dc);
    EXPECT_EQ(DrawLines(*device).size(), 1u);
    dc->ReleaseRef();
    device = nullptr;
    Devices::Sys::Shutdown();
}
} // namespace PipelineTests
