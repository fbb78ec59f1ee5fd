/*
 * Checks how a SwapAgent fills a state with the render items of its node, choosing the level of
 * detail, nulling invisible items and completing missing mesh channels. The agent can keep its
 * answer on the node, marked by a stamp, and reuse it in later passes. Much of the file therefore
 * runs a pass, changes one thing the answer rests on, and runs another to see that the old answer
 * is given up. The last test repeats this with whole pipelines over a BSP world.
 */
#include <functional>

#include "core/bsp/BSPWorld.h"
#include "core/nodes/AttributeCache.h"
#include "core/style/StyleGraph.h"
#include "platform/devices/drawing/ItemChangeStamp.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"

namespace PipelineTests
{
namespace
{
// An effect that is invisible by its class and not by a setting.
class InvisibleEffect : public Devices::EffectInstance
{
public:
    InvisibleEffect() : EffectInstance(nullptr) {}
    bool IsInvisible() const override { return true; }
};

// A host effect that answers its visibility from a field of its own; one
// that names itself as covered by the item change stamp moves the stamp on
// when the answer changes.
class HostVisibility : public Devices::EffectInstance
{
public:
    explicit HostVisibility(bool stamped) : EffectInstance(nullptr), mStamped(stamped) {}
    bool IsInvisible() const override { return mHidden; }
    // The stamped form names its own class and so vouches that the stamp covers its answer. The
    // other form reports what the base class reports, and the tests expect no answer to be kept
    // for it.
    const std::type_info& StampedClass() const override
    {
        return mStamped ? typeid(HostVisibility) : EffectInstance::StampedClass();
    }
    // The field changes before the stamp moves, so a swap that sees the new stamp also reads the
    // new visibility.
    void Hide(bool hidden)
    {
        mHidden = hidden;
        if (mStamped)
            Devices::ItemChangeStamp::Changed();
    }

private:
    bool mStamped;
    bool mHidden = false;
};

// A swap agent visiting one geometry node's state on a recording device.
struct SwapRig
{
    Devices::RecordingDevice* device;
    ADrawContext* dc;
    SwapAgent* agent = new SwapAgent();
    QuadScene scene;
    GeometryNode* node;
    // The default initializers of agent, scene and state run before the constructor body, and so
    // before Sys::Initialize; what needs the device is made in the body.
    TraversalState* state = NewRootState();

    SwapRig()
    {
        Devices::Sys::Initialize();
        device = Objects::MakeShared<Devices::RecordingDevice>().Detach();
        dc = NewContext(device);
        node = scene.Add(-1, -1, 1, 1, 0, SolidOn(*device, 1, 0, 0));
        state->SpatialNode(node);
    }
    // The state and agent go first, then the context, then the device it draws on, and the system
    // is shut down last.
    ~SwapRig()
    {
        state->Delete();
        agent->Delete();
        dc->ReleaseRef();
        device->ReleaseRef();
        Devices::Sys::Shutdown();
    }
    // Runs one full pass over the node. The list is emptied beforehand because the state is
    // reused, so what it holds afterwards comes from this pass.
    EAgentControl Visit()
    {
        state->RenderItems().Clear();
        agent->BeginPass(*dc, nullptr, false);
        EAgentControl r = agent->Visit(*dc, state, nullptr);
        agent->EndPass(*dc, nullptr);
        return r;
    }
};
} // namespace

TEST(SwapAgent, LooksUpTheChosenLevelOnlyForNodesWithLevels)
{
    SwapRig rig;
    auto* coarse = new Devices::RenderItem(SolidOn(*rig.device, 0, 1, 0), nullptr);
    // Stores the coarse item in the node's cache at level 3, beside the node's own item at level
    // 15.
    rig.node->Attributes()->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(), coarse,
                                     3, false, 1);
    // The state asks for level 3, but the node doesn't say that it has levels, so the request is
    // ignored and the item of level 15 is taken.
    rig.state->GeomLOD(3);
    EXPECT_EQ(rig.Visit(), eContinue);
    ASSERT_EQ(rig.state->RenderItems().Count(), 1);
    EXPECT_EQ(rig.state->RenderItems()[0], rig.node->RenderItem()) << "no levels: LOD 15";
    rig.node->HasLODs(true);
    rig.Visit();
    ASSERT_EQ(rig.state->RenderItems().Count(), 1);
    EXPECT_EQ(rig.state->RenderItems()[0], coarse);

    // Bit 0x200 holds the node back: the swap adds no items, though the cache still has both.
    rig.state->CullingState(0x200);
    rig.Visit();
    EXPECT_EQ(rig.state->RenderItems().Count(), 0) << "a held-back node is not realized";
}

TEST(SwapAgent, CopiesTheNodesDrawingAttributes)
{
    SwapRig rig;
    rig.node->Priority(4);
    rig.node->SetFlags(ItemFlag::NoReceiveShadow | ItemFlag::PreserveDrawOrder, true);
    rig.Visit();
    // Priority and order are taken over as they are, while NoReceiveShadow arrives inverted as
    // ReceiveShadow false.
    EXPECT_EQ(rig.state->DepthPriority(), 4);
    EXPECT_FALSE(rig.state->ReceiveShadow());
    EXPECT_TRUE(rig.state->PreserveDrawOrder());
}

TEST(SwapAgent, InvisibleItemsAreNulledOnlyInDrawingPasses)
{
    SwapRig rig;
    rig.node->RenderItem()->EffectInst(new InvisibleEffect());
    // A pass that doesn't draw still gets the invisible item.
    rig.dc->IsDrawing(false);
    rig.Visit();
    EXPECT_NE(rig.state->RenderItems()[0], nullptr);
    rig.dc->IsDrawing(true);
    rig.Visit();
    // The entry is set to null and not removed, so the count stays 1 and whoever reads the list
    // must expect null entries.
    ASSERT_EQ(rig.state->RenderItems().Count(), 1);
    EXPECT_EQ(rig.state->RenderItems()[0], nullptr);
}

// An effect class that answers its visibility by itself is asked on every
// visit, so a change of its answer reaches the next pass though nothing
// moved the stamp on; one that names itself and moves the stamp on keeps
// its answer between changes.
TEST(SwapAgent, AHostEffectsOwnVisibilityReachesEveryPass)
{
    for (bool stamped : {false, true})
    {
        SCOPED_TRACE(stamped ? "named and stamped" : "answering by itself");
        SwapRig rig;
        auto* effect = new HostVisibility(stamped);
        rig.node->RenderItem()->EffectInst(effect);
        Devices::IRenderItem* own = rig.node->RenderItem();
        rig.dc->IsDrawing(true);
        // Runs a pass and tells whether the node's own item came through; a nulled entry counts as
        // not drawn.
        auto drawn = [&]
        {
            rig.Visit();
            EXPECT_EQ(rig.state->RenderItems().Count(), 1);
            return rig.state->RenderItems().Count() == 1 && rig.state->RenderItems()[0] == own;
        };
        EXPECT_TRUE(drawn());
        // The node carries a stamp only if an answer was kept, which happens for the stamped
        // effect alone.
        EXPECT_EQ(rig.node->SwapStamp() != Devices::ItemChangeStamp::kNone, stamped);
        // Nothing changed since the first pass: the stamped effect is served from the kept answer
        // here, the other is asked again.
        EXPECT_TRUE(drawn());
        effect->Hide(true);
        EXPECT_FALSE(drawn());
        effect->Hide(false);
        EXPECT_TRUE(drawn());
        // A second pass after showing the item again, so that an answer kept anew is used as well.
        EXPECT_TRUE(drawn());
    }
}

TEST(SwapAgent, OverrideEffectDecidesTheChannelsToComplete)
{
    SwapRig rig;
    Devices::ARenderEffect* basic =
        rig.device->Caches().Effects().Acquire(Objects::Intern(u"Stock_BasicMaterial"));
    ASSERT_NE(basic, nullptr);
    Objects::AutoPtr<Devices::EffectInstance> lit(basic->NewInstance());
    Devices::IRenderGeom* mesh = rig.node->RenderGeometry();
    // The mesh must start without normals, or finding them after the visit would prove nothing.
    ASSERT_FALSE(mesh->VertexFormat()->Contains(Devices::eUsageNormal));
    // The node's own effect is a plain solid, so the need for normals can come only from the
    // override.
    rig.dc->OverrideEffectInstance(lit.Get());
    rig.Visit();
    // Completion changes the node's mesh itself, so the new channel shows through the pointer
    // fetched before the visit.
    EXPECT_TRUE(mesh->VertexFormat()->Contains(Devices::eUsageNormal));

    // Switched off, nothing is completed.
    SwapRig off;
    // Same override and the same kind of mesh; this input is the one difference, and the mesh
    // keeps its format.
    off.agent->Inputs()[SwapAgent::EnableComputeMissingChannelName()]->AsBool(false);
    off.dc->OverrideEffectInstance(lit.Get());
    off.Visit();
    EXPECT_FALSE(off.node->RenderGeometry()->VertexFormat()->Contains(Devices::eUsageNormal));
}

TEST(SwapAgent, ClonesTakeThePrototypesInputValues)
{
    SwapRig rig;
    // Both inputs are set to false so that the clone can be told from an agent that merely has its
    // default values.
    rig.agent->Inputs()[SwapAgent::UseStyleGraphName()]->AsBool(false);
    rig.agent->Inputs()[SwapAgent::EnableComputeMissingChannelName()]->AsBool(false);
    auto* clone = static_cast<SwapAgent*>(rig.agent->Clone());
    EXPECT_FALSE(clone->UseStyleGraph());
    EXPECT_FALSE(clone->EnableComputeMissingChannel());
    // The clone has a parameter list of its own, holding the values of the prototype.
    EXPECT_NE(&clone->Inputs(), &rig.agent->Inputs());
    EXPECT_EQ(clone->Inputs().Count(), 3);
    EXPECT_FALSE(clone->BeginPass(*rig.dc, nullptr, false));
    clone->Delete();
}

// A swap keeps its answer for a node whose cache holds only the node's own
// item. Between two passes one thing that answer depends on changes: the
// second pass must swap as a pass over a node that never kept one would.
TEST(SwapAgent, AKeptAnswerServesOnlyWhileWhatItWasMadeFromHolds)
{
    // One row is one way for a kept answer to become outdated. Each apply is chosen so that a
    // fresh swap gives a result the kept answer can't: a null entry, an empty list, another item
    // or a mesh that has gained normals.
    struct Case
    {
        const char* change;
        std::function<void(SwapRig&, Devices::EffectInstance& lit)> prepare; // before the first pass
        std::function<void(SwapRig&, Devices::EffectInstance& lit)> apply;   // between the passes
        // What a fresh swap makes of the changed node.
        std::function<void(SwapRig&)> check;
        bool kept = true; // whether the first pass keeps an answer
    };
    auto none = [](SwapRig&, Devices::EffectInstance&) {};
    auto normals = [](SwapRig& rig)
    { return rig.node->RenderGeometry()->VertexFormat()->Contains(Devices::eUsageNormal); };
    // Expects one entry that is null, as opposed to the empty check below, where the swap adds no
    // entry at all.
    auto nulled = [](SwapRig& rig)
    {
        ASSERT_EQ(rig.state->RenderItems().Count(), 1);
        EXPECT_EQ(rig.state->RenderItems()[0], nullptr);
    };
    auto empty = [](SwapRig& rig) { EXPECT_EQ(rig.state->RenderItems().Count(), 0); };
    auto completed = [&](SwapRig& rig) { EXPECT_TRUE(normals(rig)); };
    // A mesh with positions alone, so that completion has something to add.
    auto positionsOnly = [](SwapRig&) {
        return DeviceTests::MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {0, 0, 0, 0, 1, 0, 1, 1, 0});
    };
    // Gives the node's item the effect that reads normals. It serves as the change in one case and
    // as the preparation in others.
    auto lit = [](SwapRig& rig, Devices::EffectInstance& l) { rig.node->RenderItem()->EffectInst(&l); };

    const Case cases[] = {
        {"its effect turns invisible", none,
         [](SwapRig& rig, Devices::EffectInstance&) { rig.node->EffectInst()->IsInvisible(true); }, nulled},
        {"it takes an invisible effect", none,
         [](SwapRig& rig, Devices::EffectInstance&)
         {
             // AutoPtr takes over the creating reference and drops it at the end of the lambda,
             // leaving the effect to the node.
             Objects::AutoPtr<Devices::EffectInstance> hidden(SolidOn(*rig.device, 0, 1, 0));
             hidden->IsInvisible(true);
             rig.node->EffectInst(hidden.Get());
         },
         nulled},
        {"it takes an effect that reads normals", none, lit, completed},
        {"it takes geometry without normals", lit,
         [&](SwapRig& rig, Devices::EffectInstance&)
         {
             // The first mesh already has its normals, so an answer kept from it would leave the
             // new mesh without any.
             ASSERT_TRUE(normals(rig)) << "the first pass completed the first mesh";
             Objects::AutoPtr<Devices::IRenderGeom> mesh(positionsOnly(rig));
             rig.node->RenderGeometry(mesh.Get());
         },
         completed},
        {"it is marked as lacking channels",
         [&](SwapRig& rig, Devices::EffectInstance& l)
         {
             lit(rig, l);
             // Marks the item as complete although its mesh has no normals, so the first pass
             // leaves the mesh alone.
             rig.node->RenderItem()->ValidateMissingChannels();
         },
         [&](SwapRig& rig, Devices::EffectInstance&)
         {
             ASSERT_FALSE(normals(rig)) << "an item marked complete is not completed";
             // Changes just the mark; the mesh and effect stay the same, so the mark by itself
             // must end the kept answer.
             static_cast<Devices::RenderItem*>(rig.node->RenderItem())->NeedsMissingChannels(true);
         },
         completed},
        {"the node takes another item", none,
         [&](SwapRig& rig, Devices::EffectInstance&)
         {
             Objects::AutoPtr<Devices::EffectInstance> hidden(SolidOn(*rig.device, 0, 1, 0));
             hidden->IsInvisible(true);
             Objects::AutoPtr<Devices::IRenderGeom> mesh(positionsOnly(rig));
             // The new item is invisible, so a fresh swap gives null, whereas the kept answer
             // would bring back the old visible item.
             rig.node->RenderItem(new Devices::RenderItem(hidden.Get(), mesh.Get()));
         },
         nulled},
        {"its cache holds another item", none,
         [](SwapRig& rig, Devices::EffectInstance&)
         {
             AttributeCache* cache = rig.node->Attributes();
             // The base entry is replaced in the cache behind the node's back: RenderItem still
             // returns the old item, while a lookup at level 15 finds the new one.
             cache->RemoveDataType(AttributeLODList::BaseDataID(), 1);
             cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                             new Devices::RenderItem(SolidOn(*rig.device, 0, 0, 1), nullptr), 15, false, 1);
         },
         [](SwapRig& rig)
         {
             // The entry must be the cached item, neither nulled nor the node's own.
             ASSERT_EQ(rig.state->RenderItems().Count(), 1);
             EXPECT_NE(rig.state->RenderItems()[0], nullptr);
             EXPECT_NE(rig.state->RenderItems()[0], rig.node->RenderItem());
         }},
        {"the pass has an override effect", none,
         [](SwapRig& rig, Devices::EffectInstance& l) { rig.dc->OverrideEffectInstance(&l); }, completed},
        {"the state asks for other data", none,
         [](SwapRig& rig, Devices::EffectInstance&) { rig.state->InputType(Objects::Intern(u"Outline")); },
         empty},
        {"the node takes a style graph", none,
         [](SwapRig& rig, Devices::EffectInstance&)
         { rig.node->Style(Objects::AutoPtr<StyleGraph>(new StyleGraph()).Get()); },
         empty},
        {"the agent is given a style graph", none,
         [](SwapRig& rig, Devices::EffectInstance&)
         {
             // Here the agent changes and the node doesn't, so a check of the node alone would not
             // notice.
             rig.agent->Inputs()[SwapAgent::StyleGraphName()]->AsCountedObject(
                 Objects::AutoPtr<StyleGraph>(new StyleGraph()).Get());
         },
         empty},
        {"the agent completes channels again",
         [&](SwapRig& rig, Devices::EffectInstance& l)
         {
             lit(rig, l);
             // With completion off, the first pass leaves normals missing and keeps no answer,
             // hence the false at the end of this row. Switching it on must then complete the
             // mesh.
             rig.agent->Inputs()[SwapAgent::EnableComputeMissingChannelName()]->AsBool(false);
         },
         [](SwapRig& rig, Devices::EffectInstance&)
         { rig.agent->Inputs()[SwapAgent::EnableComputeMissingChannelName()]->AsBool(true); },
         completed, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        // A new rig for each case, so that no stamp, cache entry or completed mesh carries over
        // from the one before.
        SwapRig rig;
        Devices::ARenderEffect* basic =
            rig.device->Caches().Effects().Acquire(Objects::Intern(u"Stock_BasicMaterial"));
        ASSERT_NE(basic, nullptr);
        Objects::AutoPtr<Devices::EffectInstance> litEffect(basic->NewInstance());
        // Invisible items are nulled only while drawing, so the cases that expect null need this.
        rig.dc->IsDrawing(true);
        c.prepare(rig, *litEffect);
        rig.Visit();
        ASSERT_EQ(rig.state->RenderItems().Count(), 1);
        EXPECT_EQ(rig.state->RenderItems()[0], rig.node->RenderItem());
        // Makes sure that an answer really was kept; otherwise the second pass would swap afresh
        // and the case would test nothing.
        EXPECT_EQ(rig.node->SwapStamp() != Devices::ItemChangeStamp::kNone, c.kept);
        rig.Visit(); // served from what the first pass kept, where it kept anything
        EXPECT_EQ(rig.state->RenderItems()[0], rig.node->RenderItem());
        c.apply(rig, *litEffect);
        rig.Visit();
        c.check(rig);
        // litEffect is declared after rig and so destroyed before it; the context lets go of the
        // override while the effect still exists.
        rig.dc->OverrideEffectInstance(nullptr);
    }
}

// The same over a BSP world's runs, serially and in parallel: a pass after a
// node's effect turned invisible draws the node no more, and a pass after it
// turned visible again draws it again.
TEST(SwapAgent, PassesOverRunsReuseKeptAnswersOnlyWhileTheyHold)
{
    // The inner block makes the world, scene and device references go out of scope before Shutdown
    // is called.
    Devices::Sys::Initialize();
    {
        Objects::AutoPtr<Devices::RecordingDevice> device =
            Objects::MakeShared<Devices::RecordingDevice>(u"RecordingDevice", true);
        ADrawContext* dc = NewContext(device.Get());
        LookAtOrigin(*dc);
        dc->ViewportSize(256, 256);
        constexpr int kNodes = 40;
        QuadScene scene;
        std::vector<Devices::EffectInstance*> effects;
        // Each node has an effect of its own, so hiding one leaves the others visible.
        for (int i = 0; i < kNodes; ++i)
        {
            effects.push_back(SolidOn(*device, 1, 0, 0));
            // Lays the quads out in 8 columns and 5 rows, half a unit wide and one unit apart, so
            // none overlap. Node 30 gets x = 6 - 4 = 2 and y = 3 - 3 = 0.
            const float x = float(i % 8) - 4.0f, y = float(i / 8) - 3.0f;
            scene.Add(x, y, x + 0.5f, y + 0.5f, 0, effects.back());
        }
        Objects::AutoPtr<BSPWorld> world = Objects::MakeShared<BSPWorld>();
        for (ARenderNode* n : scene.nodes)
            world->Add(n);
        // Both rounds use the same nodes and world, so the parallel round starts with whatever the
        // serial one kept on the nodes.
        for (bool parallel : {false, true})
        {
            SCOPED_TRACE(parallel ? "parallel" : "serial");
            NamedPipeline p(kStandardList);
            p.pipeline.MultiThreaded(parallel);
            auto drawn = [&]
            {
                device->ClearLog();
                p.Run(*dc, world.Get());
                return int(DrawLines(*device).size());
            };
            EXPECT_EQ(drawn(), kNodes);
            // Nothing changed since the run before, so this one may use kept answers and must
            // still draw all 40.
            EXPECT_EQ(drawn(), kNodes);
            // Nodes 7 and 30 lie in different rows, the first and the fourth. Hiding both gives 38
            // lines, and showing 7 again gives 39 while 30 stays hidden.
            effects[7]->IsInvisible(true);
            effects[30]->IsInvisible(true);
            EXPECT_EQ(drawn(), kNodes - 2);
            effects[7]->IsInvisible(false);
            EXPECT_EQ(drawn(), kNodes - 1);
            // Restores the last hidden node, as the next round expects 40 lines from its first
            // run.
            effects[30]->IsInvisible(false);
        }
        dc->ReleaseRef();
    }
    Devices::Sys::Shutdown();
}
} // namespace PipelineTests
