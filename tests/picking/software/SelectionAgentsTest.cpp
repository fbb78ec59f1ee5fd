/*
 * Checks which nodes a selection query reports, and how the agents behind it decide that. Some
 * tests put nodes into a world, run the whole stage through Query, or Feed and Run, and read the
 * fixture's hit list. Others drive agents by hand: the camera is activated on a draw context, the
 * region is initialized and set there, BeginPass runs, and then a hand-made TraversalState is
 * visited or a pruning question is asked. The context, world and hit list belong to the fixture,
 * so cases within a test clear, rebuild or set them again before they rely on them.
 */
#include <algorithm>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include "tests/picking/software/SelectionTestSupport.h"
#include "tests/stylization/edges/EdgeTestSupport.h"
#include "tests/stylization/lines/LineTestSupport.h"

#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "core/bsp/CellMember.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "picking/SelectionState.h"
#include "picking/software/EntityAgent.h"
#include "picking/software/RegionCullingAgent.h"
#include "picking/software/SelectionFilterAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "platform/devices/selection/LineMappings.h"
#include "primitives/curves/LineSegmentNode.h"
#include "primitives/points/PointArrayNode.h"
#include "primitives/points/PointNode.h"

using namespace SelectionTests;

namespace
{
// Gives tests a way into the running stage's pipeline, so that an input can be set on an agent
// that takes part in full queries.
class SelectionAgentsTest : public SelectionFixture
{
protected:
    // The agent of the stage's pipeline with that class name.
    AAgent* StageAgent(const wchar* name)
    {
        // The property holds an untyped pointer, so the cast relies on the stage having stored a
        // ListOfAgents under this name.
        auto* agents =
            static_cast<ListOfAgents*>(stage->Properties()[StageNames::ListOfAgents()]->AsPointer());
        // A null list skips the loop, and a name that no agent bears also ends in null. Names are
        // compared as interned pointers, not letter by letter.
        for (int i = 0; agents && i < agents->Count(); ++i)
            if (agents->GetAt(i)->ClassName() == Objects::Intern(name))
                return agents->GetAt(i);
        return nullptr;
    }
    // In world units. A unit box placed at the origin covers 0 to 1 in x and y, so the rectangle
    // goes around it.
    Objects::AutoPtr<Devices::RectangleRegion> AroundOrigin() { return Around(0, 0, 1, 1); }
};

// A node that answers for another class id and tests itself by a fixed
// answer, leaving one record when it hits.
class StandInNode : public GeometryNode
{
public:
    // Null leaves the node an ordinary geometry node; otherwise it must be an interned string,
    // since it is compared by pointer.
    Objects::UString* answersFor = nullptr;
    // Only eSelectionHit leaves a record from the node itself. With eSelectionNotHandled the query
    // goes on to the node's items, and the box mesh decides.
    Devices::ENodeSelectionResult answer = Devices::eSelectionHit;
    // When false, the query is expected to pass over SelectTest for this node.
    bool original = true;
    // Counts every call of SelectTest, whatever it answers. Tests that run several queries set it
    // back to zero in between.
    int tests = 0;

    void* GetInterface(Objects::UString* id) override
    {
        // Claims just the one id under test; any other goes to GeometryNode, so culling and item
        // tests still find a normal geometry node.
        if (answersFor && id == answersFor)
            return this;
        return GeometryNode::GetInterface(id);
    }
    bool IsOriginal() override { return original; }
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext&, const Devices::SelectionContext&,
                                             TraversalState& ts, Devices::IIntersectionList* list) override
    {
        ++tests;
        // Without a list the answer is still a hit, but nothing is recorded.
        if (answer == Devices::eSelectionHit && list)
        {
            Objects::AutoPtr<Devices::IIntersection> record(list->NewItemIntersection());
            // The record names the node and its path but no geometry. That is how a test can tell
            // it from a record made by the item test.
            record->HitNode(static_cast<Objects::ARefCounted*>(this));
            record->HitPath(ts.Path());
            list->Add(record.Get());
        }
        return answer;
    }
};

// The node carries a real unit box moved to `at`, so it has an extent to be culled by and an item
// to be tested when its own answer leaves the matter open.
Objects::AutoPtr<StandInNode> StandIn(Objects::UString* answersFor, const vec3<float>& at)
{
    Objects::AutoPtr<StandInNode> node = Objects::MakeShared<StandInNode>();
    node->answersFor = answersFor;
    Devices::ARenderEffect* effect =
        Devices::Sys::Caches()->Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    Objects::AutoPtr<Devices::EffectInstance> instance(effect->NewInstance());
    node->RenderItem(new Devices::RenderItem(instance.Get(), UnitBoxMesh()));
    node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(at)), false);
    return node;
}

// Lives outside the fixture because ReadMask is handed over as a plain function and has no test
// object to ask. ReadMask gives this value for whatever node it is asked about.
unsigned gMask = 0;
bool ReadMask(ARenderNode*, unsigned& mask)
{
    mask = gMask;
    return true;
}
} // namespace

TEST_F(SelectionAgentsTest, FilterFlagsRemoveNodesFromSelection)
{
    struct Case
    {
        const char* what;
        unsigned flags;
        bool found;
    };
    const Case cases[] = {
        {"a plain node", 0, true},
        {"an unselectable node", ItemFlag::SelectionOff, false},
        {"a node excluded from selection", ItemFlag::Hidden, false},
        {"a node exempt from culling", ItemFlag::NoCulling, true},
    };
    for (const Case& c : cases)
    {
        // A new world for each case; otherwise the node of the case before, with its own flags,
        // would still be there to be hit.
        world = Objects::MakeShared<BSPWorld>();
        Objects::AutoPtr<GeometryNode> node = Geometry(UnitBoxMesh(), {0, 0, 0});
        // The flags are in place before the node is added, so the world takes it in as the query
        // will see it. For the plain node, 0 sets nothing.
        node->SetFlags(c.flags, true);
        ASSERT_TRUE(world->Add(node.Get()));
        hits.Clear();
        Objects::AutoPtr<Devices::RectangleRegion> region = AroundOrigin();
        // The query itself must succeed even where the node is filtered out; only the number of
        // hits tells the cases apart.
        ASSERT_TRUE(Query(region.Get())) << c.what;
        EXPECT_EQ(hits.Count(), c.found ? 1 : 0) << c.what;
    }
}

TEST_F(SelectionAgentsTest, FilterChoosesTheSceneOfTheWorld)
{
    auto* filter = new SelectionFilterAgent();
    Devices::ADrawContext dc;
    Objects::AutoPtr<LODConsolidatedWorld> consolidated(new LODConsolidatedWorld());
    // What counts is the scene filter left on the draw context. One agent begins both passes on
    // the same context, so the second value shows that the choice is made anew for each world.
    EXPECT_FALSE(filter->BeginPass(dc, consolidated.Get(), false));
    EXPECT_EQ(dc.SceneFilter(), Objects::eSceneFilterNoSpatial);
    EXPECT_FALSE(filter->BeginPass(dc, world.Get(), false));
    EXPECT_EQ(dc.SceneFilter(), Objects::eSceneFilterOriginal);
    filter->Delete();
}

TEST_F(SelectionAgentsTest, QueriesOverALODConsolidatedWorldFindItsOwnNodes)
{
    // The pass walks the world's original nodes (scene filter 2), not the
    // merged meshes the world draws.
    Objects::AutoPtr<LODConsolidatedWorld> consolidated(new LODConsolidatedWorld());
    std::vector<Objects::AutoPtr<GeometryNode>> nodes;
    // The boxes cover x from 0 to 1, 10 to 11 and 20 to 21. The wide gaps let one rectangle take
    // in a single box or miss all of them.
    for (float x : {0.0f, 10.0f, 20.0f})
    {
        nodes.push_back(Geometry(UnitBoxMesh(), {x, 0, 0}));
        ASSERT_TRUE(consolidated->Add(nodes.back().Get()));
    }
    struct Case
    {
        const char* what;
        Objects::AutoPtr<Devices::ISelectionRegion> region;
        std::vector<int> found;
    };
    // Brings the different region types to one interface pointer for the table. The by-value
    // parameter keeps the region alive until the returned pointer has taken hold of it.
    auto region = [](auto held) { return Objects::AutoPtr<Devices::ISelectionRegion>(held.Get()); };
    const Case cases[] = {
        {"a rectangle around the second box", region(Around(10, 0, 11, 1)), {1}},
        {"a rectangle around all three", region(Around(0, 0, 21, 1)), {0, 1, 2}},
        {"a pick inside the third box", region(PickAt(20.5f, 0.5f)), {2}},
        {"a rectangle beside them", region(Around(30, 0, 31, 1)), {}},
    };
    for (const Case& c : cases)
    {
        hits.Clear();
        Feed(c.region.Get());
        // Set after Feed, so that the stage runs over the consolidated world and not over the
        // fixture's.
        Arg(u"World")->AsWorld(consolidated.Get());
        ASSERT_TRUE(stage->Run(0.0, nullptr)) << c.what;
        std::vector<int> found;
        // Turns each record back into the index of its node. A record naming something else, such
        // as a merged mesh, matches no entry and is left out here.
        for (int i = 0; i < hits.Count(); ++i)
            for (size_t n = 0; n < nodes.size(); ++n)
                if (hits[i]->HitNode() == AsHit(nodes[n].Get()))
                    found.push_back(int(n));
        // The order in which the hits were found is not part of what is checked.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found) << c.what;
        // Catches records whose node is none of the three, which the comparison of indices cannot
        // see.
        EXPECT_EQ(hits.Count(), int(c.found.size())) << c.what;
    }
}

TEST_F(SelectionAgentsTest, PointBoxesAreGrownToTwoPixels)
{
    // A box without extent at pixel (100, 100), against rectangles 1 and 3
    // pixels to its right.
    auto* culling = new RegionCullingAgent();
    culling->Inputs()[RegionCullingAgent::SelectionContextName()]->AsPointer(&context);
    Devices::ADrawContext dc(device.Get());
    camera->Activate(dc);
    // Turns the pixel into world units: the view has 10 pixels to a unit, its origin at pixel
    // (320, 240) and y pointing up. Pixel (100, 100) becomes (-22, 14).
    const float x = (100.0f - 320.0f) / 10.0f, y = (240.0f - 100.0f) / 10.0f;
    struct Case
    {
        float gap;
        ECullState cull;
    };
    // The rectangles start at columns 101 and 103. The bare point at column 100 would miss both;
    // grown to two pixels, it reaches the first but not the second.
    for (const Case& c : {Case{1.0f, 0u}, Case{3.0f, CullState::Outside}})
    {
        Objects::AutoPtr<Devices::RectangleRegion> region = Objects::MakeShared<Devices::RectangleRegion>(
            vec2<float>{100.0f + c.gap, 90.0f}, vec2<float>{120.0f, 110.0f});
        region->Initialize(dc, context);
        dc.SelectionRegion(region.Get());
        ASSERT_TRUE(culling->BeginPass(dc, world.Get(), false)) << "cells are culled too";
        Objects::ListOfPUStrings names;
        TraversalState* state = TraversalState::NewTraversalState(&names);
        // Starts at 0, so an Outside found after the visit was set by that visit.
        state->CullingState(0);
        // The box is put on the state by hand, with minimum and maximum equal, so the visit needs
        // neither a node nor a RealizeBoxAgent.
        state->CurrentBox(Objects::SBox3(vec3<double>{x, y, 0.0}, vec3<double>{x, y, 0.0}));
        const EAgentControl result = culling->Visit(dc, state, nullptr);
        EXPECT_EQ(result, c.cull == CullState::Outside ? ePrune : eContinue) << c.gap << " pixels away";
        EXPECT_EQ(state->CullingState(), c.cull) << c.gap << " pixels away";
        state->Delete();
    }
    dc.SelectionRegion(nullptr);
    culling->Delete();
}

TEST_F(SelectionAgentsTest, NearestObjectPicksPruneBoxesWhollyBehindTheNearestHit)
{
    // A pick at world (0.5, 0.5) whose list already holds a hit at the depth
    // of z = 5; boxes over the pick at several depths, culled with the list
    // under several queries. Only a nearest-only object pick through a point
    // prunes, and only boxes lying wholly deeper than the hit.
    auto* culling = new RegionCullingAgent();
    culling->Inputs()[RegionCullingAgent::SelectionContextName()]->AsPointer(&context);
    // The list goes in under the EntityAgent's name for it: the culling agent reads the hits found
    // so far to learn how deep the nearest one lies.
    culling->Inputs()[EntityAgent::IntersectionListName()]->AsPointer(&hits);
    Devices::ADrawContext dc(device.Get());
    camera->Activate(dc);
    Objects::AutoPtr<Devices::PointRegion> pick = PickAt(0.5f, 0.5f);
    struct Case
    {
        const char* what;
        int level;
        // 1 asks for the nearest hit only, 0 for every hit.
        unsigned options;
        bool withHit;
        double z0, z1;
        bool pruned;
    };
    // The hit lies at z = 5 and larger z is farther away. A box from 5.01 to 5.5 begins behind the
    // hit and goes; one from 5.0 to 6.0 begins level with it and stays, as does one from 4.0 to
    // 6.0. So the near side of the box decides, and a tie does not prune.
    const Case cases[] = {
        {"behind the hit", Devices::eLevelObject, 1, true, 6.0, 7.0, true},
        {"just behind the hit", Devices::eLevelObject, 1, true, 5.01, 5.5, true},
        {"in front of the hit", Devices::eLevelObject, 1, true, 2.0, 3.0, false},
        {"across the hit", Devices::eLevelObject, 1, true, 4.0, 6.0, false},
        {"starting at the hit", Devices::eLevelObject, 1, true, 5.0, 6.0, false},
        {"behind, every hit asked for", Devices::eLevelObject, 0, true, 6.0, 7.0, false},
        {"behind, face level", Devices::eLevelFace, 1, true, 6.0, 7.0, false},
        {"behind, no hit yet", Devices::eLevelObject, 1, false, 6.0, 7.0, false},
    };
    for (const Case& c : cases)
    {
        context.level = static_cast<Vyx::Devices::ESelectionLevel>(c.level);
        context.options = c.options;
        // Initialized again in each case, because the level and options in the context have just
        // changed.
        pick->Initialize(dc, context);
        dc.SelectionRegion(pick.Get());
        hits.Clear();
        if (c.withHit)
        {
            vec3<float> at;
            // A record's distance is a window depth, not a world z. The point at z = 5 therefore
            // goes through the region's own transform before its depth is stored.
            ASSERT_TRUE(pick->ToWindow({0.5f, 0.5f, 5.0f}, at));
            Objects::AutoPtr<Devices::IIntersection> record(hits.NewItemIntersection());
            record->Distance(at.z);
            // The list was cleared above, so this record has no rival and must be taken.
            ASSERT_TRUE(hits.AddIfShortestDistance(record.Get()));
        }
        ASSERT_TRUE(culling->BeginPass(dc, world.Get(), false));
        Objects::ListOfPUStrings names;
        TraversalState* state = TraversalState::NewTraversalState(&names);
        // The selection level lives in a SelectionState attached to the traversal state; without
        // the attachment the next line would have nothing to set it on.
        ASSERT_TRUE(state->Attach(SelectionState::InterfaceID()));
        state->SelectionState()->SelectionLevel(static_cast<Vyx::Devices::ESelectionLevel>(c.level));
        state->CullingState(0);
        state->CurrentBox(Objects::SBox3(vec3<double>{0.0, 0.0, c.z0}, vec3<double>{1.0, 1.0, c.z1}));
        const EAgentControl result = culling->Visit(dc, state, nullptr);
        EXPECT_EQ(result, c.pruned ? ePrune : eContinue) << c.what;
        EXPECT_EQ(state->CullingState(), c.pruned ? CullState::Outside : 0u) << c.what;
        state->Delete();
    }
    dc.SelectionRegion(nullptr);
    hits.Clear();
    culling->Delete();
}

TEST_F(SelectionAgentsTest, NearestObjectPicksLeaveBoxesBehindTheFrontOneUntested)
{
    // A column of boxes one behind the other under the pick, added back to
    // front: every query finds the front box; a nearest-only object pick
    // walks the world front to back and never tests the boxes far behind it,
    // while a pick of every hit tests them all.
    constexpr int kColumn = 64;
    std::vector<Objects::AutoPtr<StandInNode>> column;
    // Goes from 63 down to 0, so the box farthest away, moved to z = 78.75, is added first. The
    // order of adding therefore gives no help in meeting the front box early.
    for (int i = kColumn - 1; i >= 0; --i)
    {
        column.push_back(StandIn(nullptr, {0.0f, 0.0f, 1.25f * float(i)}));
        column.back()->answer = Devices::eSelectionNotHandled;
        ASSERT_TRUE(world->Add(column.back().Get()));
    }
    // From here on index 0 is the front box and back() the farthest.
    std::reverse(column.begin(), column.end());
    Objects::AutoPtr<Devices::PointRegion> pick = PickAt(0.5f, 0.5f);
    struct Case
    {
        unsigned options;
        int hitCount;
        bool backUntested;
    };
    // With options 0 all 64 boxes are hit and tested. With options 1 there is one hit, the
    // farthest box is never tested, and fewer than 32 tests are made in all.
    for (const Case& c : {Case{0, kColumn, false}, Case{1, 1, true}})
    {
        for (auto& node : column)
            node->tests = 0;
        hits.Clear();
        context.options = c.options;
        ASSERT_TRUE(Query(pick.Get()));
        ASSERT_EQ(hits.Count(), c.hitCount) << "options " << c.options;
        if (c.options == 1)
        {
            EXPECT_EQ(hits[0]->HitNode(), AsHit(column.front().Get()));
        }
        int tested = 0;
        for (auto& node : column)
            tested += node->tests;
        if (c.backUntested)
        {
            EXPECT_EQ(column.back()->tests, 0);
            // A loose bound, since the exact number depends on how the walk passes through the
            // world's cells.
            EXPECT_LT(tested, kColumn / 2);
        }
        else
            EXPECT_EQ(tested, kColumn);
    }
    // The records name nodes of this test's column, so the list is emptied before the column goes.
    hits.Clear();
}

TEST_F(SelectionAgentsTest, SymbolNodesAreTestedOnlyInTheirViewports)
{
    // Set on the class rather than on one agent or stage, so it reaches the stage's EntityAgent
    // without further wiring.
    EntityAgent::SymbolViewportMaskReader(&ReadMask);
    gMask = 0x1 | 0x4; // viewports 0 and 2
    Objects::AutoPtr<StandInNode> symbol = StandIn(EntityAgent::SymbolNodeID(), {0, 0, 0});
    ASSERT_TRUE(world->Add(symbol.Get()));
    struct Case
    {
        int viewport;
        bool tested;
    };
    // The mask is 5, binary 101: bits 0 and 2 are set and bit 1 is clear. 32 and -1 name no bit of
    // a 32-bit mask, and must count as "not in this viewport" rather than be turned into a shift.
    for (const Case& c : {Case{0, true}, Case{2, true}, Case{1, false}, Case{32, false}, Case{-1, false}})
    {
        symbol->tests = 0;
        hits.Clear();
        // The index is an input of the stage's own agent and stays there from query to query, so
        // each case sets it.
        StageAgent(u"EntityAgent")->Inputs()[EntityAgent::ViewportIndexName()]->AsInt(c.viewport);
        Objects::AutoPtr<Devices::RectangleRegion> region = AroundOrigin();
        ASSERT_TRUE(Query(region.Get()));
        EXPECT_EQ(symbol->tests, c.tested ? 1 : 0) << "viewport " << c.viewport;
        // A tested symbol's own record is its only one; an untested symbol
        // is pruned before its items are looked at.
        EXPECT_EQ(hits.Count(), c.tested ? 1 : 0) << "viewport " << c.viewport;
    }
    // The reader would otherwise stay in force for the tests that run after this one.
    EntityAgent::SymbolViewportMaskReader(nullptr);
}

TEST_F(SelectionAgentsTest, PointNodesWithClippingPlanesOnlyDecideWhetherTheItemsAreTested)
{
    struct Case
    {
        bool clipped;
        Devices::ENodeSelectionResult answer;
        int records;
        bool itemRecord; // the record names a geometry: made by the item test
    };
    // Without clipping planes the node's own answer is final. With them, a hit only lets the items
    // be tested: the single record then comes from the item test, and the node's own record must
    // not stand beside it. A miss ends the matter either way.
    const Case cases[] = {
        {false, Devices::eSelectionHit, 1, false},
        {false, Devices::eSelectionMiss, 0, false},
        {true, Devices::eSelectionHit, 1, true},
        {true, Devices::eSelectionMiss, 0, false},
    };
    for (const Case& c : cases)
    {
        world = Objects::MakeShared<BSPWorld>();
        Objects::AutoPtr<StandInNode> point = StandIn(Objects::Intern(u"PointNode<float>"), {0, 0, 0});
        point->answer = c.answer;
        point->SetFlags(ItemFlag::HasClippingPlanes, c.clipped);
        ASSERT_TRUE(world->Add(point.Get()));
        hits.Clear();
        // Crossing, so that the items are tested when the node passes.
        Objects::AutoPtr<Devices::RectangleRegion> region = Around(0.5f, 0.5f, 2.0f, 2.0f);
        ASSERT_TRUE(Query(region.Get()));
        // Must hold before the next step, which reads the first record.
        ASSERT_EQ(hits.Count(), c.records) << c.clipped << " " << c.answer;
        if (c.records)
        {
            EXPECT_EQ(hits[0]->HitGeom() != nullptr, c.itemRecord) << c.clipped << " " << c.answer;
        }
    }
}

TEST_F(SelectionAgentsTest, NodesThatAreNotOriginalLeaveTheirChildrenToBeTested)
{
    // Lies under the rectangle with a mesh of its own, so only its not being original can keep it
    // out of the hits.
    Objects::AutoPtr<StandInNode> copy = StandIn(nullptr, {0, 0, 0});
    copy->original = false;
    Objects::AutoPtr<GeometryNode> child = Geometry(UnitBoxMesh(), {0, 0, 0});
    // A group that is not original either; its child must still be reached through it.
    class CopiedGroup : public GroupNode
    {
    public:
        bool IsOriginal() override { return false; }
    };
    Objects::AutoPtr<CopiedGroup> group = Objects::MakeShared<CopiedGroup>();
    group->World(Objects::MakeShared<BSPWorld>().Get());
    ASSERT_TRUE(group->AddChild(child.Get(), true));
    ASSERT_TRUE(world->Add(copy.Get()));
    ASSERT_TRUE(world->Add(group.Get()));
    Objects::AutoPtr<Devices::RectangleRegion> region = AroundOrigin();
    ASSERT_TRUE(Query(region.Get()));
    EXPECT_EQ(copy->tests, 0);
    // Exactly one record: the child's. Neither the copy's box nor the group itself is reported.
    EXPECT_EQ(HitNodes(hits), std::vector<Objects::IBaseInterface*>{AsHit(child.Get())});
}

TEST_F(SelectionAgentsTest, SegmentsCutFromOneSourceAreReportedOncePerSourceLine)
{
    // One node with two line items cut from one source: segments 0-1 and
    // 1-2 of the first item come from source line 7, segment 2-3 of the
    // second item from line 8 and segment 3-4 from line 7 again.
    auto lines = [](std::vector<vec3<float>> points, std::vector<Devices::LineMappings::Record> records)
    {
        Devices::SimpleMesh* mesh = PointsMesh(Objects::EPRIMITIVE_LINESTRIP, points);
        // Both meshes are given the same number, 42; the test depends on the two items being taken
        // as cut from one source.
        Objects::AutoPtr<Devices::LineMappings> mapping = Objects::MakeShared<Devices::LineMappings>(42u);
        // Records follow the order of the segments, one for each: the source line, then its two
        // vertices. A strip of three points has two segments and so gets two records.
        for (const auto& r : records)
            mapping->Add(r);
        mesh->LineIndexMapping(mapping.Get());
        return mesh;
    };
    // GeometryNode hands over its own item; this one adds a second, so that pieces of one source
    // line arrive in two items of the same node.
    class TwoItemNode : public GeometryNode
    {
    public:
        Objects::AutoPtr<Devices::IRenderItem> second;
        void RealizeNode(Devices::ADrawContext& dc, TraversalState& state,
                         Objects::IWorldIterator** it) override
        {
            GeometryNode::RealizeNode(dc, state, it);
            state.AddItem(second.Get());
        }
    };
    Devices::ARenderEffect* effect =
        Devices::Sys::Caches()->Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    Objects::AutoPtr<Devices::EffectInstance> instance(effect->NewInstance());
    Objects::AutoPtr<TwoItemNode> node = Objects::MakeShared<TwoItemNode>();
    node->RenderItem(new Devices::RenderItem(
        instance.Get(), lines({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{7, 10, 11}, {7, 10, 11}})));
    node->second = new Devices::RenderItem(
        instance.Get(), lines({{2, 0, 0}, {3, 0, 0}, {8, 0, 0}}, {{8, 13, 12}, {7, 10, 11}}));
    ASSERT_TRUE(world->Add(node.Get()));
    context.level = Devices::eLevelEdge;
    // Takes in x from 0 to 8 and so all four segments, yet only two source lines may be reported.
    Objects::AutoPtr<Devices::RectangleRegion> all = Around(-1, -1, 9, 1);
    ASSERT_TRUE(Query(all.Get()));
    // A multiset, so a source line reported twice would show up as a second entry.
    std::multiset<std::pair<int, int>> reported;
    for (int i = 0; i < hits.Count(); ++i)
    {
        // GetInterface gives an untyped pointer, so the cast is right only because the id asked
        // for is that of the same class. Null means the record is no edge.
        auto* edge = static_cast<Devices::EdgeIntersection*>(
            hits[i]->GetInterface(Devices::EdgeIntersection::InterfaceID()));
        ASSERT_NE(edge, nullptr);
        reported.insert({edge->Index(), edge->EdgeVertex(0)});
        EXPECT_LT(edge->EdgeVertex(0), edge->EdgeVertex(1)) << "the smaller vertex first";
    }
    EXPECT_EQ(reported, (std::multiset<std::pair<int, int>>{{7, 10}, {8, 12}}));

    // Window mode over x up to 2.5: line 8 (2 to 3) and the far part of
    // line 7 (3 to 8) leave it, so no source line lies wholly inside.
    hits.Clear();
    context.mode = Devices::eSelectWindow;
    Objects::AutoPtr<Devices::RectangleRegion> part = Around(-1, -1, 2.5f, 1, 0);
    ASSERT_TRUE(Query(part.Get()));
    EXPECT_EQ(hits.Count(), 0);
}

// The same report over the mappings stylization makes: the node's lines
// taken to the screen and back are picked by their source lines and source
// vertices (the indexed source numbers both its own way: line 0 runs from
// vertex 2 to 3 on the right, line 1 from 0 to 1 on the left).
TEST_F(SelectionAgentsTest, StylizedLinesAreReportedByTheirSourceLines)
{
    Objects::AutoPtr<Devices::SimpleMesh> mesh =
        Graphics::Testing::LineMesh({-15, -5, 0, -5, -5, 0, 5, 5, 0, 15, 5, 0}, {2, 3, 0, 1});
    Objects::AutoPtr<GeometryNode> node = Geometry(mesh.Get(), {0, 0, 0});
    Objects::AutoPtr<Graphics::StyleGraph> graph = Graphics::Testing::ScreenRoundTripGraph();
    node->Style(graph.Get());
    ASSERT_TRUE(world->Add(node.Get()));
    context.level = Devices::eLevelEdge;
    // Reads the hit list as it stands, so it has to be called after each query. A record that is
    // no edge is left out of the set and then caught by the count.
    auto reported = [&]()
    {
        std::multiset<std::tuple<int, int, int>> out;
        for (int i = 0; i < hits.Count(); ++i)
            if (auto* edge = static_cast<Devices::EdgeIntersection*>(
                    hits[i]->GetInterface(Devices::EdgeIntersection::InterfaceID())))
                out.insert({edge->Index(), edge->EdgeVertex(0), edge->EdgeVertex(1)});
        EXPECT_EQ(out.size(), size_t(hits.Count())) << "only edge records";
        return out;
    };
    using Hit = std::tuple<int, int, int>;
    Objects::AutoPtr<Devices::RectangleRegion> right = Around(8, 4, 12, 6);
    ASSERT_TRUE(Query(right.Get()));
    EXPECT_EQ(reported(), std::multiset<Hit>{Hit(0, 2, 3)});
    // Reported from the stylized geometry, through its mapping.
    ASSERT_EQ(hits.Count(), 1);
    Devices::IRenderGeom* picked = hits[0]->HitGeom();
    ASSERT_TRUE(picked);
    EXPECT_NE(picked, mesh.Get());
    EXPECT_TRUE(picked->LineIndexMapping());

    // Window mode over both: each source line once.
    hits.Clear();
    context.mode = Devices::eSelectWindow;
    // The lines span x from -15 to 15 and y from -5 to 5, so this leaves one unit on every side
    // and both lie wholly inside, as window mode asks.
    Objects::AutoPtr<Devices::RectangleRegion> all = Around(-16, -6, 16, 6);
    ASSERT_TRUE(Query(all.Get()));
    EXPECT_EQ(reported(), (std::multiset<Hit>{Hit(0, 2, 3), Hit(1, 0, 1)}));
}

TEST_F(SelectionAgentsTest, CurveNodesArePickedByPointAndByRectangle)
{
    Objects::AutoPtr<LineSegmentNode<float>> segment = Objects::MakeShared<LineSegmentNode<float>>(
        new Objects::LineSegment<float>({-5.0f, -5.0f, 0.0f}, {5.0f, 5.0f, 0.0f}));
    ASSERT_TRUE(world->Add(segment.Get()));
    struct Case
    {
        const char* what;
        Objects::AutoPtr<Devices::ISelectionRegion> region;
        bool found;
    };
    // The segment runs along the diagonal x = y. The point (2, -2) and the rectangle from (2, -4)
    // to (4, -2) lie within the segment's bounding box but off the segment, so box culling cannot
    // reject them; the curve's own test has to.
    const Case cases[] = {
        {"a point on the segment", Objects::AutoPtr<Devices::ISelectionRegion>(PickAt(2.0f, 2.0f)), true},
        {"a point beside it", Objects::AutoPtr<Devices::ISelectionRegion>(PickAt(2.0f, -2.0f)), false},
        {"a rectangle over its middle", Objects::AutoPtr<Devices::ISelectionRegion>(Around(-1, -1, 1, 1, 0)),
         true},
        {"a rectangle off it", Objects::AutoPtr<Devices::ISelectionRegion>(Around(2, -4, 4, -2, 0)), false},
    };
    for (const Case& c : cases)
    {
        hits.Clear();
        ASSERT_TRUE(Query(c.region.Get())) << c.what;
        EXPECT_EQ(hits.Count(), c.found ? 1 : 0) << c.what;
        if (hits.Count())
        {
            EXPECT_EQ(hits[0]->HitNode(), AsHit(segment.Get())) << c.what;
        }
    }
}

TEST_F(SelectionAgentsTest, PointAndPointArrayNodesAnswerThroughTheirOwnTests)
{
    const vec3<float> inside[2] = {{0.2f, 0.3f, 0.0f}, {0.8f, 0.7f, 0.0f}};
    // The second point stretches the set's box to 6 in x and y, which still falls short of the
    // rectangle that begins at 10.
    const vec3<float> spread[2] = {{0.2f, 0.3f, 0.0f}, {6.0f, 6.0f, 0.0f}};
    struct Case
    {
        const char* what;
        // The table holds makers instead of objects, so a node and its region exist only while
        // their case runs.
        std::function<Objects::AutoPtr<ARenderNode>()> node;
        std::function<Objects::AutoPtr<Devices::ISelectionRegion>()> region;
        int records;
    };
    const Case cases[] = {
        {"a point in a rectangle",
         [] {
             return Objects::AutoPtr<ARenderNode>(
                 new PointNode<float>(new Objects::Point<float>(0.5f, 0.5f, 0.0f)));
         },
         [] { return Objects::AutoPtr<Devices::ISelectionRegion>(Around(0, 0, 1, 1)); }, 1},
        {"a point beside the rectangle",
         [] {
             return Objects::AutoPtr<ARenderNode>(
                 new PointNode<float>(new Objects::Point<float>(5.0f, 5.0f, 0.0f)));
         },
         [] { return Objects::AutoPtr<Devices::ISelectionRegion>(Around(0, 0, 1, 1)); }, 0},
        {"a point under the pick",
         [] {
             // Uses the double instantiation, a class apart from PointNode<float>, so that both
             // are covered.
             return Objects::AutoPtr<ARenderNode>(
                 new PointNode<double>(new Objects::Point<double>(2.0, 3.0, 0.0)));
         },
         [] { return Objects::AutoPtr<Devices::ISelectionRegion>(PickAt(2.0f, 3.0f)); }, 1},
        {"a set of points wholly in the rectangle",
         [&]
         {
             return Objects::AutoPtr<ARenderNode>(
                 new PointArrayNode<float>(new Objects::PointArray<float>(inside, 2)));
         },
         [] { return Objects::AutoPtr<Devices::ISelectionRegion>(Around(0, 0, 1, 1)); }, 1},
        {"a set of points all outside",
         [&]
         {
             return Objects::AutoPtr<ARenderNode>(
                 new PointArrayNode<float>(new Objects::PointArray<float>(spread, 2)));
         },
         [] { return Objects::AutoPtr<Devices::ISelectionRegion>(Around(10, 10, 11, 11)); }, 0},
    };
    for (const Case& c : cases)
    {
        // Each case gets an empty world, so the node of the case before cannot add a record.
        world = Objects::MakeShared<BSPWorld>();
        Objects::AutoPtr<ARenderNode> node = c.node();
        ASSERT_TRUE(world->Add(node.Get())) << c.what;
        hits.Clear();
        Objects::AutoPtr<Devices::ISelectionRegion> region = c.region();
        ASSERT_TRUE(Query(region.Get())) << c.what;
        ASSERT_EQ(hits.Count(), c.records) << c.what;
        for (int i = 0; i < hits.Count(); ++i)
        {
            EXPECT_EQ(hits[i]->HitNode(), AsHit(node.Get())) << c.what;
            // The record must be the plain item kind, not one that names a facet or an edge.
            EXPECT_EQ(hits[i]->ClassName(), GFXItemIntersection::InterfaceID()) << c.what;
        }
    }
}

// The selection filter prunes a node before its state is prepared only where
// the filter, the realize-box agent and the region culling in turn would
// prune it on its visit: a plain geometry node or a cell whose kept box
// misses a pick point, under no matrix, in a query without a callback; and
// under a parent's matrix, a plain geometry node that kept its box from an
// earlier visit under the same matrix.
TEST_F(SelectionAgentsTest, NodesArePrunedEarlyOnlyWhereTheirVisitsWouldPruneThem)
{
    auto* filter = new SelectionFilterAgent();
    auto* realize = new RealizeBoxAgent();
    auto* culling = new RegionCullingAgent();
    culling->Inputs()[RegionCullingAgent::SelectionContextName()]->AsPointer(&context);
    culling->Inputs()[EntityAgent::IntersectionListName()]->AsPointer(&hits);
    // The filter puts its early questions to this culling agent, which therefore needs its inputs
    // set and has to live as long as the filter is in use.
    filter->EarlyCulling(culling);
    Devices::ADrawContext dc(device.Get());
    camera->Activate(dc);
    auto noCallback = [](Devices::SelectionCBData&) { return false; };
    struct Case
    {
        const char* what;
        bool under, standIn;
        // Flags set, and cleared, on the node.
        unsigned flags, cleared;
        bool parentMatrix, parentInside, callback, rectangle;
        // `early` is the answer before a state is prepared, `pruned` the outcome of the three
        // visits. A case may have `early` true only where `pruned` is true too: early pruning
        // saves work but must not change a result.
        bool early, pruned;
        // The parent's matrix moves the box by this; an earlier visit of the
        // node, when there is one, was made under a parent that moved it by
        // `keptMove`.
        vec3<float> move{-5.0f, -5.0f, 0.0f};
        bool keptVisit = false;
        vec3<float> keptMove{};
    };
    // The pick is at (0.5, 0.5) and a box beside it covers 5 to 6 in x and y. A parent's move by
    // (-5, -5) brings it to 0 to 1, under the pick; a move by (1, 1) takes it to 6 to 7, still
    // beside.
    const Case cases[] = {
        {"a box beside the pick", false, false, 0, 0, false, false, false, false, true, true},
        {"a box under the pick", true, false, 0, 0, false, false, false, false, false, false},
        {"a box beside, exempt from culling", false, false, ItemFlag::NoCulling, 0, false, false, false, false,
         false, false},
        {"a box beside, hidden", false, false, ItemFlag::Hidden, 0, false, false, false, false, true, true},
        {"a box beside, its kept box still to be made", false, false, 0, ItemFlag::WorldBoxValid, false, false,
         false, false, false, true},
        {"a box beside, moved under the pick by its parent's matrix", false, false, 0, 0, true, false, false,
         false, false, false},
        {"a box beside, in a subtree wholly inside", false, false, 0, 0, false, true, false, false, false, false},
        {"a box beside, of a class of its own", false, true, 0, 0, false, false, false, false, false, true},
        {"a box beside, the query with a callback", false, false, 0, 0, false, false, true, false, false, true},
        {"a box beside a rectangle", false, false, 0, 0, false, false, false, true, false, true},
        {"a box kept beside under its parent's matrix", false, false, 0, 0, true, false, false, false, true, true,
         {1.0f, 1.0f, 0.0f}, true, {1.0f, 1.0f, 0.0f}},
        {"a box kept beside under another parent's matrix, now under the pick", false, false, 0, 0, true, false,
         false, false, false, false, {-5.0f, -5.0f, 0.0f}, true, {1.0f, 1.0f, 0.0f}},
        {"a box kept beside under its parent's matrix, in a query with a callback", false, false, 0, 0, true, false,
         true, false, false, true, {1.0f, 1.0f, 0.0f}, true, {1.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        const vec3<float> at = c.under ? vec3<float>{0.0f, 0.0f, 0.0f} : vec3<float>{5.0f, 5.0f, 0.0f};
        Objects::AutoPtr<GeometryNode> node;
        if (c.standIn)
            node = StandIn(nullptr, at).Get();
        else
            node = Geometry(UnitBoxMesh(), at);
        // Makes the node keep its world box. This comes before the flags are changed, so the case
        // that clears WorldBoxValid really starts without a valid one.
        node->WorldBox();
        node->SetFlags(c.flags, true);
        node->SetFlags(c.cleared, false);
        // The unary plus turns the lambda, which captures nothing, into a function pointer, so
        // that both branches have a common type.
        context.callback = c.callback ? +noCallback : nullptr;
        // The temporary pointers last until the end of this statement, by which time `region`
        // holds a reference of its own.
        Objects::AutoPtr<Devices::ISelectionRegion> region =
            c.rectangle ? static_cast<Devices::ISelectionRegion*>(Around(0, 0, 1, 1).Get())
                        : static_cast<Devices::ISelectionRegion*>(PickAt(0.5f, 0.5f).Get());
        region->Initialize(dc, context);
        dc.SelectionRegion(region.Get());
        filter->BeginPass(dc, world.Get(), false);
        realize->BeginPass(dc, world.Get(), false);
        culling->BeginPass(dc, world.Get(), false);

        Objects::ListOfPUStrings names;
        TraversalState* parent = TraversalState::NewTraversalState(&names);
        ASSERT_TRUE(parent->Attach(SelectionState::InterfaceID()));
        // Inside on the parent says that the whole subtree lies in the region, so nothing below it
        // may be culled, early or late.
        parent->CullingState(c.parentInside ? CullState::Inside : 0u);
        if (c.keptVisit)
        {
            // An earlier visit under a parent of its own: the realize agent works out the box
            // under `keptMove`, and the node keeps it. Both states can go afterwards, since the
            // box stays with the node.
            TraversalState* earlier = TraversalState::NewTraversalState(&names);
            earlier->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(c.keptMove)));
            TraversalState* visit = TraversalState::NewTraversalState(earlier);
            visit->SpatialNode(node.Get(), node.Get());
            EXPECT_EQ(realize->Visit(dc, visit, nullptr), eContinue) << c.what;
            visit->Delete();
            earlier->Delete();
        }
        // A new matrix object even where the move equals `keptMove`, so a kept box has to be
        // recognized by the matrix's values and not by its address.
        if (c.parentMatrix)
            parent->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(c.move)));
        // PrunesEarly takes no node and answers for the pass as a whole; the node is looked at
        // only when that answer is yes.
        const bool early = filter->PrunesEarly() && filter->PrunesUnprepared(dc, parent, node.Get(), node.Get());
        EXPECT_EQ(early, c.early) << c.what;
        // As a member of a BSP cell, told by the entry the cell made when the
        // node was added (before its bits changed, which the world hears of).
        if (!c.cleared && !c.flags)
        {
            node->SetFlags(c.flags, false);
            const CellMember member = CellMember::Of(node.Get(), node->WorldBox());
            node->SetFlags(c.flags, true);
            EXPECT_EQ(filter->PrunesEarly() && filter->PrunesMember(dc, parent, node.Get(), member), c.early)
                << c.what << ", as a member";
        }

        // Now the ordinary way: a child state of the same parent goes through filter, realize and
        // culling in turn, and the first agent that does not continue ends it.
        TraversalState* state = TraversalState::NewTraversalState(parent);
        state->SpatialNode(node.Get(), node.Get());
        EAgentControl result = filter->Visit(dc, state, nullptr);
        if (result == eContinue)
            result = realize->Visit(dc, state, nullptr);
        if (result == eContinue)
            result = culling->Visit(dc, state, nullptr);
        EXPECT_EQ(result == ePrune, c.pruned) << c.what;
        state->Delete();
        parent->Delete();
    }
    dc.SelectionRegion(nullptr);
    context.callback = nullptr;
    filter->Delete();
    realize->Delete();
    culling->Delete();
}

// A member's entry prunes it only where the pick segment misses its exact box:
// boxes whose side lies within rounding of the segment's reach on either side,
// where an entry rounded to the nearest floats instead of outwards would be
// pruned wrongly. The node itself lies under the pick, so that only its
// entry can prune it.
TEST_F(SelectionAgentsTest, AMemberIsPrunedOnItsEntryOnlyWhereThePickMissesItsBox)
{
    auto* filter = new SelectionFilterAgent();
    auto* culling = new RegionCullingAgent();
    culling->Inputs()[RegionCullingAgent::SelectionContextName()]->AsPointer(&context);
    culling->Inputs()[EntityAgent::IntersectionListName()]->AsPointer(&hits);
    filter->EarlyCulling(culling);
    Devices::ADrawContext dc(device.Get());
    camera->Activate(dc);
    Objects::AutoPtr<Devices::PointRegion> region = PickAt(0.5f, 0.5f);
    region->Initialize(dc, context);
    ASSERT_TRUE(region->SegmentReady());
    dc.SelectionRegion(region.Get());
    filter->BeginPass(dc, world.Get(), false);
    culling->BeginPass(dc, world.Get(), false);
    // If the pass did not allow early pruning, the answers collected below would say nothing about
    // the rounding of the entries.
    ASSERT_TRUE(filter->PrunesEarly());
    Objects::AutoPtr<GeometryNode> node = Geometry(UnitBoxMesh(), vec3<float>{0.0f, 0.0f, 0.0f});
    node->WorldBox();
    Objects::ListOfPUStrings names;
    TraversalState* parent = TraversalState::NewTraversalState(&names);
    ASSERT_TRUE(parent->Attach(SelectionState::InterfaceID()));
    parent->CullingState(0u);

    // The box is 0.7 wide and covers 0.2 to 0.8 in y, around the pick's 0.5, so only x decides. At
    // x = 0 it spans 0 to 0.7 and is crossed; at x = 5 it is far off.
    auto box = [](double x) { return Objects::SBox3(vec3<double>{x, 0.2, 0.2}, vec3<double>{x + 0.7, 0.8, 0.8}); };
    // The region's comparison with the exact box is the yardstick; the member's entry is judged
    // against it.
    auto missed = [&](double x) {
        return region->CompareToBoundingBox(context, nullptr, box(x)) == Devices::eRegionOutside;
    };
    // The reach of the segment to the right, between x = 0 (crossed) and 5.
    double in = 0.0, out = 5.0;
    ASSERT_FALSE(missed(in));
    ASSERT_TRUE(missed(out));
    // Halves the interval while keeping `in` crossed and `out` missed. It ends once no double lies
    // between them, long before 200 steps, and leaves `in` as the last position found to be
    // crossed.
    for (int i = 0; i < 200 && out - in > 0.0; ++i)
    {
        const double mid = in + (out - in) * 0.5;
        if (mid <= in || mid >= out)
            break;
        (missed(mid) ? out : in) = mid;
    }
    int pruned = 0;
    // Tries 4001 positions up to 2e-6 on either side of the reach. Floats between 0.5 and 1 lie
    // about 6e-8 apart, so steps of 1e-9 fall many times between two neighbours, where rounding
    // the wrong way would show.
    for (int k = -2000; k <= 2000; ++k)
    {
        const double x = in + double(k) * 1e-9;
        const bool early = filter->PrunesMember(dc, parent, node.Get(), CellMember::Of(node.Get(), box(x)));
        // Holds in one direction only: an entry may fail to prune a box that is missed, which
        // costs just a later visit, but it may not prune one that is crossed.
        ASSERT_TRUE(!early || missed(x)) << "pruned on its entry, not on its box: x " << x;
        pruned += early;
    }
    // Without this, an entry that never pruned anything would pass the loop above.
    EXPECT_GT(pruned, 0) << "the entries of boxes just beyond the reach prune them";
    // From 4.0 to 4.7 the box is far from the pick, so no rounding can excuse keeping it.
    EXPECT_TRUE(filter->PrunesMember(dc, parent, node.Get(), CellMember::Of(node.Get(), box(4.0))));
    parent->Delete();
    dc.SelectionRegion(nullptr);
    filter->Delete();
    culling->Delete();
}
