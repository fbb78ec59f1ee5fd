/*
 * Checks which items the transparency agent takes out of a state, which it lists for later and
 * what control value it returns. The first tests fill a state by hand with effects whose
 * transparency is fixed, then begin a pass and visit once. The last two run a pipeline of ten
 * agents over quads on a recording device: the logged draw lines show what was drawn at once, and
 * the agent's output list shows what was collected. Those two bracket their work with the device
 * system's initialize and shutdown calls, and drop their own hold on the device before the
 * shutdown.
 */
#include <set>

#include "platform/devices/schemes/GraphicScheme.h"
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
        // Interned ids are compared by pointer. Without the text flag the query falls through to
        // the base class, so the effect does not pass itself off as text.
        if (mText && id == Objects::Intern(u"TextEffectInstance"))
            return this;
        return EffectInstance::GetInterface(id);
    }
    // Ignores the context and the vector, so the outcome of a test rests on how the agent treats
    // the answer and not on colour or opacity.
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
    // Borrowed pointers, not released by the rig. Empty entries and items without an effect add
    // nothing here, so an index matches the item's index only if neither comes before it: after
    // kinds 0, 1, 3, 1 the effect of item 3 is at index 2.
    std::vector<Devices::EffectInstance*> effects;

    TransparencyRig() { state->SpatialNode(node); }
    ~TransparencyRig()
    {
        // The state goes first, while the node it was given is still held; the rig drops its own
        // reference to the node last.
        state->Delete();
        agent->Delete();
        node = nullptr;
    }
    // 0 opaque, 1 transparent, 2 transparent text, -1 empty, 3 no effect,
    // 4 opaque and voxelized
    void Items(const std::vector<int>& kinds)
    {
        for (int k : kinds)
        {
            if (k < 0)
            {
                // A null entry still takes up a position in the state.
                state->AddItem(nullptr);
                continue;
            }
            Devices::EffectInstance* e = k == 3 ? nullptr : new TestEffect(k == 1 || k == 2, k == 2);
            if (e && k == 4)
                e->VoxelFlag(true);
            if (e)
                effects.push_back(e);
            state->AddItem(new Devices::RenderItem(e, nullptr));
        }
    }
    void Input(const wchar* name, bool value) { agent->Inputs()[Objects::Intern(name)]->AsBool(value); }
    // Inputs, items and the context's scheme or override must be set before this call, since it
    // begins the pass and visits in one go. Only the visit's result is returned.
    EAgentControl Visit()
    {
        agent->BeginPass(dc, nullptr, false);
        return agent->Visit(dc, state, nullptr);
    }
    TraversalStateList& List() { return *agent->List(); }
    // Counts entries added as null as well as those the agent has nulled.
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
    // Read before the visit, because the visit nulls this entry and the pointer is needed to
    // recognise the item in the collected state.
    Devices::IRenderItem* second = rig.state->RenderItems()[1];
    EXPECT_EQ(rig.Visit(), eContinue);
    ASSERT_EQ(rig.List().Count(), 1);
    TraversalState* collected = rig.List()[0];
    // Four entries for two transparent items: the collected state is padded with nulls, so each
    // item keeps the index it had.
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
    // The agent skips the rest once no item is left in the state. With {-1, 1} one entry is null
    // from the start and one is moved, which makes 2 nulls of 2 and a skip; a state without items
    // skips too, with nothing listed. Discarding {1, 0} nulls one entry without listing it, and
    // the opaque one lets the pass continue. Kept text is listed yet stays in the state, hence 1
    // listed and 0 nulled.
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

TEST(TransparencyAgent, VoxelConeTracingInMode3AlsoCollectsTheVoxelizedItemsItLeavesToDraw)
{
    Objects::AutoPtr<Devices::GraphicScheme> scheme = Objects::MakeShared<Devices::GraphicScheme>();
    Objects::AutoPtr<Devices::VoxelConeTracingSetting> vct =
        Objects::MakeShared<Devices::VoxelConeTracingSetting>();
    scheme->VoxelConeTracing(vct.Get());
    // The mode is set after the setting was handed to the scheme, and changed again below without
    // handing it over anew, so the test relies on the scheme reading this same object.
    vct->mode = 3;
    {
        TransparencyRig rig;
        rig.dc.GlobalGraphicScheme(scheme.Get());
        rig.Items({4, 1, 0, 4});
        Devices::IRenderItem* first = rig.state->RenderItems()[0];
        Devices::IRenderItem* last = rig.state->RenderItems()[3];
        // Items 0, 2 and 3 are still there to draw, so the later agents must run.
        EXPECT_EQ(rig.Visit(), eContinue);
        ASSERT_EQ(rig.List().Count(), 2) << "the transparent state, then the voxel state";
        TraversalState* voxels = rig.List()[1];
        ASSERT_EQ(voxels->RenderItems().Count(), 4);
        EXPECT_EQ(voxels->RenderItems()[0], first);
        EXPECT_EQ(voxels->RenderItems()[1], nullptr);
        EXPECT_EQ(voxels->RenderItems()[2], nullptr);
        EXPECT_EQ(voxels->RenderItems()[3], last);
        EXPECT_EQ(voxels->SyncObject(), nullptr);
        EXPECT_EQ(rig.state->RenderItems()[0], first) << "still drawn by this pass";
        EXPECT_EQ(rig.state->RenderItems()[3], last);
        EXPECT_EQ(rig.NullCount(), 1) << "only the transparent item left";
        // The marker is set on the effects whose items were collected for voxels. Here each item
        // has an effect, so these indices are also item indices.
        EXPECT_EQ(rig.effects[0]->VoxelMarker(), 1);
        EXPECT_EQ(rig.effects[3]->VoxelMarker(), 1);
        EXPECT_EQ(rig.effects[2]->VoxelMarker(), 0) << "not voxelized";
    }
    // Other modes, no setting, and voxelized items that are transparent
    // collect no voxel state.
    for (int mode : {0, 1, 2, 4, -1})
    {
        TransparencyRig rig;
        // The value -1 stands for a context without any scheme; the other values keep the scheme
        // and change only its mode.
        rig.dc.GlobalGraphicScheme(mode < 0 ? nullptr : scheme.Get());
        vct->mode = mode;
        rig.Items({4, 0});
        EXPECT_EQ(rig.Visit(), eContinue) << mode;
        EXPECT_EQ(rig.List().Count(), 0) << mode;
        EXPECT_EQ(rig.effects[0]->VoxelMarker(), 0) << mode;
    }
    // The loop left the mode at -1. Back at 3, only the item's transparency can keep it out of a
    // voxel state, and the one listed state is the transparent one.
    vct->mode = 3;
    TransparencyRig glass;
    glass.dc.GlobalGraphicScheme(scheme.Get());
    glass.Items({1});
    glass.effects[0]->VoxelFlag(true);
    EXPECT_EQ(glass.Visit(), eSkipAgents);
    EXPECT_EQ(glass.List().Count(), 1);
    EXPECT_EQ(glass.effects[0]->VoxelMarker(), 0);
}

TEST(TransparencyAgent, TransparentOverrideSplitsTheNodePerItemUnlessTheOriginalIsTested)
{
    TransparencyRig rig;
    rig.Items({0, 0, 0});
    Objects::AutoPtr<Devices::EffectInstance> glass(new TestEffect(true, false));
    // The items' own effects are opaque; the override alone makes all three count as transparent.
    rig.dc.OverrideEffectInstance(glass.Get());
    EXPECT_EQ(rig.Visit(), eSkipAgents);
    EXPECT_EQ(rig.List().Count(), 3);
    EXPECT_EQ(rig.List()[2]->RenderItems().Count(), 1);
    // The entries are gone here, not nulled as in the per-item case: three items become three
    // listed states of one item each.
    EXPECT_EQ(rig.state->RenderItems().Count(), 0);

    TransparencyRig original;
    original.Items({0, 0, 0});
    original.dc.OverrideEffectInstance(glass.Get());
    // With this input the items' own effects are asked, so the transparent override moves nothing
    // and the visit continues.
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
    // The transparency agent stands before the draw agent, so an item it takes out is not drawn in
    // this run.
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
    // The log was just cleared, so the one draw line counted next comes from the list alone.
    list->Draw(*dc);
    EXPECT_EQ(DrawLines(*device).size(), 1u);
    dc->ReleaseRef();
    device = nullptr;
    Devices::Sys::Shutdown();
}

TEST(TransparencyAgent, ParallelOpaquePassCollectsEveryTransparentAndVoxelizedNodeOnce)
{
    // The inner block ends before the shutdown call, so the scene, pipeline, context and device
    // handles declared in it are destroyed first.
    Devices::Sys::Initialize();
    {
        Objects::AutoPtr<Devices::RecordingDevice> device =
            Objects::MakeShared<Devices::RecordingDevice>(u"VirtualDeviceGLCore", true);
        Objects::AutoPtr<ADrawContext> dc = Objects::MakeShared<ADrawContext>(device.Get());
        LookAtOrigin(*dc);
        dc->ViewportSize(256, 256);
        Objects::AutoPtr<Devices::GraphicScheme> scheme = Objects::MakeShared<Devices::GraphicScheme>();
        Objects::AutoPtr<Devices::VoxelConeTracingSetting> vct =
            Objects::MakeShared<Devices::VoxelConeTracingSetting>();
        vct->mode = 3;
        scheme->VoxelConeTracing(vct.Get());
        dc->GlobalGraphicScheme(scheme.Get());
        // Every third node opaque, every third voxelized, every third glass,
        // each with an instance of its own.
        constexpr int kNodes = 600;
        QuadScene scene;
        std::vector<Devices::EffectInstance*> effects;
        for (int i = 0; i < kNodes; ++i)
        {
            // An opacity of 0.5 makes the glass nodes, at i % 3 == 2; the voxel flag goes to i % 3
            // == 1. Of 600 nodes, each kind gets 200.
            Devices::EffectInstance* e = SolidOn(*device, 1, 0, 0, i % 3 == 2 ? 0.5f : 1.0f);
            e->VoxelFlag(i % 3 == 1);
            effects.push_back(e);
            // Thirty nodes to a row, 0.2 apart: node 31 is in column 1 of row 1, at x -4.8 and y
            // -3.8.
            const float x = float(i % 30) * 0.2f - 5.0f, y = float(i / 30) * 0.2f - 4.0f;
            scene.Add(x, y, x + 4.0f, y + 4.0f, 0, e);
        }
        ListWorld world = scene.World();
        NamedPipeline p(
            "DrawFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,SwapAgent,TextureAgent,"
            "TextAgent,TransparencyAgent,DrawAgent");
        p.pipeline.MultiThreaded(true);
        // The second pass reuses the pipeline and must again list 400 states, not 800, so the list
        // may not carry over from the first.
        for (int pass = 0; pass < 2; ++pass)
        {
            device->ClearLog();
            p.Run(*dc, &world);
            // Without this check the counts below could pass on a serial run and say nothing about
            // threads.
            EXPECT_TRUE(dc->IsMultiThreaded());
            EXPECT_EQ(DrawLines(*device).size(), size_t(kNodes / 3 * 2)) << "opaque and voxelized drawn now";
            auto* list =
                static_cast<TraversalStateList*>(p.Find<TransparencyAgent>()
                                                     ->Outputs()[TransparencyAgent::TransparencyListName()]
                                                     ->AsCountedObject());
            // The 200 glass and 200 voxelized nodes. The voxelized ones also count among the 400
            // draws above, since they are both drawn and listed.
            ASSERT_EQ(list->Count(), kNodes / 3 * 2) << "pass " << pass;
            // A node listed twice would shrink this set below the list's count, even if another
            // had been lost and the total still came to 400.
            std::set<ARenderNode*> collected;
            for (int i = 0; i < list->Count(); ++i)
            {
                TraversalState* s = (*list)[i];
                ASSERT_EQ(s->RenderItems().Count(), 1);
                collected.insert(s->RenderNode());
            }
            EXPECT_EQ(collected.size(), size_t(list->Count())) << "each node once";
            for (int i = 0; i < kNodes; ++i)
            {
                EXPECT_EQ(collected.count(scene.nodes[size_t(i)]), i % 3 == 0 ? 0u : 1u) << i;
                EXPECT_EQ(effects[size_t(i)]->VoxelMarker(), i % 3 == 1 ? 1 : 0) << i;
            }
        }
        // Takes the scheme out of the context before the local handles to the scheme and its
        // setting are released.
        dc->GlobalGraphicScheme(nullptr);
    }
    Devices::Sys::Shutdown();
}
} // namespace PipelineTests
