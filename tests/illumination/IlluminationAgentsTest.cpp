/*
 * Checks the agents that cull, measure and sort render items while traversal states are visited. A
 * test wraps one boxed node in a Visit, adds items to its state, passes the state to an agent's
 * Visit, and then looks at the returned control value and at the items left. The culling agent
 * reads its region from the scheme on the draw context, the histogram agent adds to one shared
 * histogram, and the translucency agent moves items into states of its own list. Later agents see
 * only what earlier ones left in the state, so their order matters.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "consolidation/world/ConsolidationItem.h"
#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "illumination/agents/TranslucencyAgent.h"
#include "illumination/agents/VoxelizationCullAgent.h"
#include "illumination/agents/VoxelizationHistogramAgent.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/TransparencyAgent.h"
#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/voxels/VCTHistogram.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"

namespace IlluminationAgentsTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;
using Objects::SBox3;

// Takes the minimum corner first, then the maximum; the expected sizes in the tests are the
// differences between the two.
SBox3 Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return SBox3({x0, y0, z0}, {x1, y1, z1});
}

// Supplies the box that the agents measure; it has no matrix and draws nothing.
class BoxNode : public ARenderNode
{
public:
    explicit BoxNode(const SBox3& box) : mBox(box) {}
    SBox3 WorldBox() override { return mBox; }
    using ARenderNode::WorldBox;
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}
    SBox3 mBox;
};

// A root state visiting one node.
struct Visit
{
    // Owns the node for as long as the state refers to it: the destructor body deletes the state
    // before this member is released.
    AutoPtr<BoxNode> node;
    TraversalState* state;
    explicit Visit(const SBox3& box)
        : node(new BoxNode(box)),
          state(TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)))
    {
        state->SpatialNode(node.Get());
    }
    ~Visit() { state->Delete(); }
    // Counts the slots that still hold an item. Count() alone would not do, since it includes
    // slots that are null.
    int Left() const
    {
        int n = 0;
        for (int i = 0; i < state->RenderItems().Count(); ++i)
            n += state->RenderItems()[i] != nullptr;
        return n;
    }
};

// A consolidated item whose sources come from nodes of these boxes.
Devices::IRenderItem* Merged(std::vector<AutoPtr<BoxNode>>& keep, std::initializer_list<SBox3> boxes)
{
    auto* item = new ConsolidationItem(nullptr);
    for (const SBox3& b : boxes)
    {
        // The source gets its node from this pointer, so keep must outlive the item. Growth of the
        // vector moves the AutoPtr objects but not the nodes, so pointers taken earlier stay
        // valid.
        keep.push_back(AutoPtr<BoxNode>(new BoxNode(b)));
        ConsolidationSource source;
        source.node = keep.back().Get();
        item->Sources().push_back(source);
    }
    return item;
}

class IlluminationAgentsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { GFXToolkit::Initialize(); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }
    void SetUp() override
    {
        // The new scheme is given no voxel cone tracing setting here; a test that needs a region
        // calls Region itself.
        scheme = new Devices::GraphicScheme();
        dc.GlobalGraphicScheme(scheme.Get());
    }
    // Sets a cube from -10 to 10 on each axis as the region, together with the smallest size an
    // object may have to pass.
    void Region(float minimumSize)
    {
        AutoPtr<Devices::VoxelConeTracingSetting> s = new Devices::VoxelConeTracingSetting();
        s->VoxelizationWorldBox(Objects::Box3({-10.0f, -10.0f, -10.0f}, {10.0f, 10.0f, 10.0f}));
        s->minimumObjectSize = minimumSize;
        scheme->VoxelConeTracing(s.Get());
    }

    Devices::ADrawContext dc;
    AutoPtr<Devices::GraphicScheme> scheme;
};

TEST_F(IlluminationAgentsTest, TheAgentsAreRegisteredAtStartUp)
{
    for (const char16_t* name : {u"TranslucencyAgent", u"VoxelizationCullAgent", u"VoxelizationHistogramAgent"})
    {
        // Creation by name works only for a class that is registered with the factory. The cast
        // then confirms that the object is an agent, and the caller has to delete it.
        Objects::IClone* made = Objects::ObjModel::Factory()->Create(Objects::Intern(name));
        auto* agent = dynamic_cast<AAgent*>(made);
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(agent->ClassName(), Objects::Intern(name));
        agent->Delete();
    }
}

TEST_F(IlluminationAgentsTest, WithoutARegionEverythingPasses)
{
    AutoPtr<VoxelizationCullAgent> agent = new VoxelizationCullAgent();
    EXPECT_TRUE(agent->BeginPass(dc, nullptr, true)) << "cells are visited too";
    // This box lies far from the origin and is only 0.001 wide, so the region and size used in the
    // next test would reject it on both counts.
    Visit v(Box(100, 100, 100, 100.001, 100.001, 100.001));
    v.state->AddItem(new Devices::RenderItem());
    EXPECT_EQ(agent->Visit(dc, v.state, nullptr), eContinue);
    EXPECT_EQ(v.state->CullingState(), CullState::Inside);
    EXPECT_EQ(v.Left(), 1);
}

TEST_F(IlluminationAgentsTest, TheRegionCullsNodesAndItems)
{
    Region(1.0f);
    AutoPtr<VoxelizationCullAgent> agent = new VoxelizationCullAgent();
    std::vector<AutoPtr<BoxNode>> sources;
    struct Case
    {
        const char* what;
        SBox3 node;
        bool merged;
        // The lists refer to arrays that live as long as cases does, which is why the loop takes
        // each Case by reference and uses it in place.
        std::initializer_list<SBox3> sourceBoxes;
        EAgentControl result;
        int left;
    } cases[] = {
        {"inside and large enough", Box(0, 0, 0, 2, 3, 4), false, {}, eContinue, 1},
        {"outside the region", Box(20, 20, 20, 30, 30, 30), false, {}, ePrune, 0},
        // The median extent (0.5) is below the smallest size although the
        // longest one is not.
        {"too small", Box(0, 0, 0, 5, 0.5, 0.1), false, {}, ePrune, 0},
        {"one source passes", Box(0, 0, 0, 2, 2, 2), true, {Box(50, 50, 50, 60, 60, 60), Box(0, 0, 0, 2, 2, 2)},
         eContinue, 1},
        {"no source passes", Box(0, 0, 0, 2, 2, 2), true, {Box(50, 50, 50, 60, 60, 60)}, ePrune, 0},
        {"no sources", Box(0, 0, 0, 2, 2, 2), true, {}, ePrune, 0},
    };
    // A plain item is judged by its node's box: sizes 2, 3 and 4 have the median 3, which passes
    // the limit of 1. A merged item is judged by its sources instead, so it can be dropped
    // although its node's box would pass, and one passing source is enough to keep it. The node is
    // pruned once no item is left.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared after sources and inside the loop, so the state is deleted while the nodes
        // behind a merged item are still alive.
        Visit v(c.node);
        v.state->AddItem(c.merged ? Merged(sources, c.sourceBoxes) : new Devices::RenderItem());
        EXPECT_EQ(agent->Visit(dc, v.state, nullptr), c.result);
        EXPECT_EQ(v.state->CullingState(), c.result == eContinue ? CullState::Inside : CullState::Outside);
        EXPECT_EQ(v.Left(), c.left);
    }
}

TEST_F(IlluminationAgentsTest, HistogramCountsItemSizesFromParallelPasses)
{
    AutoPtr<VoxelizationHistogramAgent> agent = new VoxelizationHistogramAgent();
    // The histogram is shared by the whole process, so counts from earlier use remain until Reset.
    Utilities::VCTHistogram& histogram = Utilities::VCTHistogram::Instance();
    // Ten bins cover 0 to 10, so each is 1 wide: a size of 2.5 falls into bin 2 and one of 7.5
    // into bin 7.
    histogram.Reset(0.0, 10.0, 10, 0.4);
    std::vector<AutoPtr<BoxNode>> sources;
    {
        Visit v(Box(0, 0, 0, 9, 2.5, 1));
        v.state->AddItem(new Devices::RenderItem());
        // The merged item adds one count, not one for each source. Its sources measure 1 and 7.5
        // and the larger is taken; the node's own median of 2.5 would have put a second count into
        // bin 2.
        v.state->AddItem(Merged(sources, {Box(0, 0, 0, 1, 1, 1), Box(0, 0, 0, 7.5, 7.5, 7.5)}));
        EXPECT_EQ(agent->Visit(dc, v.state, nullptr), eContinue);
    }
    EXPECT_EQ(histogram.Count(2), 1) << "median extent 2.5";
    EXPECT_EQ(histogram.Count(7), 1) << "the largest source";
    EXPECT_EQ(histogram.Total(), 2);

    // Clears the two counts from above, and must happen before the first thread starts.
    histogram.Reset(0.0, 10.0, 10, 0.4);
    constexpr int kThreads = 4, kNodes = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own draw context and its own states; the agent and the histogram
            // are what the threads share.
            Devices::ADrawContext local;
            for (int i = 0; i < kNodes; ++i)
            {
                Visit v(Box(0, 0, 0, 5.5, 5.5, 5.5));
                v.state->AddItem(new Devices::RenderItem());
                agent->Visit(local, v.state, nullptr);
            }
            (void)t;
        });
    for (std::thread& t : threads)
        t.join();
    // Read only after all the threads have joined. Four threads with 200 nodes each give 800
    // counts of size 5.5, and a single lost update would make the number smaller.
    EXPECT_EQ(histogram.Count(5), kThreads * kNodes);
}

// An instance that is translucent, transparent (blended), both or neither.
class Material : public Devices::EffectInstance
{
public:
    // Has no effect behind it; the two flags are all that the agents' choice depends on in these
    // tests.
    Material(bool translucent, bool transparent) : EffectInstance(nullptr)
    {
        IsTranslucent(translucent);
        IsTransparent(transparent);
    }
};

Devices::IRenderItem* ItemOf(bool translucent, bool transparent)
{
    return new Devices::RenderItem(new Material(translucent, transparent), nullptr);
}

TEST_F(IlluminationAgentsTest, TranslucentItemsMoveIntoTheirOwnState)
{
    AutoPtr<TranslucencyAgent> agent = new TranslucencyAgent();
    // Unlike the culling agent, this one returns false from BeginPass.
    EXPECT_FALSE(agent->BeginPass(dc, nullptr, true));
    {
        Visit mixed(Box(0, 0, 0, 1, 1, 1));
        mixed.state->AddItem(ItemOf(true, false));
        mixed.state->AddItem(ItemOf(false, true));
        mixed.state->AddItem(ItemOf(false, false));
        mixed.state->AddItem(new Devices::RenderItem());
        // Only the first item moves. Three remain for the agents that follow, so the result is
        // eContinue.
        EXPECT_EQ(agent->Visit(dc, mixed.state, nullptr), eContinue);
        EXPECT_EQ(mixed.Left(), 3) << "transparent, opaque and effect-less items stay";
        Visit all(Box(0, 0, 0, 1, 1, 1));
        all.state->AddItem(ItemOf(true, false));
        // An item with both flags counts as translucent and moves too. That empties the state, so
        // the remaining agents are skipped.
        all.state->AddItem(ItemOf(true, true));
        EXPECT_EQ(agent->Visit(dc, all.state, nullptr), eSkipAgents);
        EXPECT_EQ(all.Left(), 0);
    }
    // Both visits have ended and their states are deleted by now. The list still counts two
    // because it holds states of its own, not the visited ones.
    TraversalStateList* list = agent->List();
    ASSERT_EQ(list->Count(), 2) << "one new state per visited state";
    auto* output = static_cast<TraversalStateList*>(
        agent->Outputs()[Objects::Intern(u"TranslucencyList")]->AsCountedObject());
    EXPECT_EQ(output, list);

    Visit none(Box(0, 0, 0, 1, 1, 1));
    // A state with neither a node nor items gives the later agents nothing to do.
    none.state->SpatialNode(nullptr);
    EXPECT_EQ(agent->Visit(dc, none.state, nullptr), eSkipAgents);

    // The list object itself stays the same and is only emptied, so the pointer taken above can
    // still be used.
    agent->BeginPass(dc, nullptr, false);
    EXPECT_EQ(list->Count(), 0) << "a new pass starts an empty list";

    // A clone must have a separate list, or two agents would mix their items in one.
    AutoPtr<TranslucencyAgent> clone = static_cast<TranslucencyAgent*>(agent->Clone());
    EXPECT_NE(clone->List(), list);
}

// The translucency agent list runs the translucency agent before the
// transparency agent: each kind of item reaches its own list.
TEST_F(IlluminationAgentsTest, TranslucentAndTransparentItemsReachTheirOwnLists)
{
    AutoPtr<TranslucencyAgent> translucency = new TranslucencyAgent();
    AutoPtr<TransparencyAgent> transparency = new TransparencyAgent();
    translucency->BeginPass(dc, nullptr, false);
    transparency->BeginPass(dc, nullptr, false);
    Devices::IRenderItem* translucent = ItemOf(true, false);
    Devices::IRenderItem* transparent = ItemOf(false, true);
    Devices::IRenderItem* opaque = ItemOf(false, false);
    Visit visit(Box(0, 0, 0, 1, 1, 1));
    visit.state->AddItem(translucent);
    visit.state->AddItem(transparent);
    visit.state->AddItem(opaque);
    // The result has to be eContinue here, because eSkipAgents would mean that the transparency
    // agent gets no turn on this state.
    ASSERT_EQ(translucency->Visit(dc, visit.state, nullptr), eContinue);
    transparency->Visit(dc, visit.state, nullptr);
    // Gathers the items from all states of a list, skipping null slots and accepting a null list.
    // The comparisons below are by pointer, so they show that the very same items were moved
    // rather than copied.
    auto itemsOf = [](TraversalStateList* list)
    {
        std::vector<Devices::IRenderItem*> items;
        for (int s = 0; list && s < list->Count(); ++s)
            for (int i = 0; i < (*list)[s]->RenderItems().Count(); ++i)
                if (Devices::IRenderItem* item = (*list)[s]->RenderItems()[i])
                    items.push_back(item);
        return items;
    };
    EXPECT_EQ(itemsOf(translucency->List()), std::vector<Devices::IRenderItem*>{translucent});
    EXPECT_EQ(itemsOf(transparency->List()), std::vector<Devices::IRenderItem*>{transparent});
    ASSERT_EQ(visit.Left(), 1);
    bool opaqueLeft = false;
    // Searches every slot, because the opaque item need not be in the first one after the others
    // have been taken out.
    for (int i = 0; i < visit.state->RenderItems().Count(); ++i)
        opaqueLeft = opaqueLeft || visit.state->RenderItems()[i] == opaque;
    EXPECT_TRUE(opaqueLeft) << "the opaque item is drawn by the pass itself";
}
} // namespace IlluminationAgentsTests
