/*
 * Exercises a filter world that holds source nodes and passes their occurrences on to the worlds
 * in its list. Adding a node files it in the root cell, or in the dynamic list if its flags ask
 * for that, and runs a creation pipeline that hangs notifiers on groups and gives each fed world
 * one occurrence per path to a leaf. Iterating with filter 0 yields the sources, with filter 1 the
 * fed worlds. The tests follow nodes through adding, changing, removal, list replacement and
 * destruction, then draw frames and walk the cells from several passes at once.
 */
#include "tests/consolidation/filter/FilterWorldTestSupport.h"

#include "core/bsp/BSPCell.h"
#include "core/nodes/GroupNode.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/objects/math/SharedMatrix.h"
#include "tests/core/SpatialFixtures.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/support/AtOnce.h"

#include <algorithm>
#include <vector>

namespace FilterWorldTests
{
TEST_F(FilterWorldTest, ViewsShowTheSourceNodesOrOneGroupPerFedWorld)
{
    // The fed worlds are declared before the filter world, so they are destroyed after it; the
    // other tests that feed worlds keep the same order.
    AutoPtr<LODConsolidatedWorld> a = NewWorld();
    AutoPtr<LODConsolidatedWorld> b = NewWorld();
    ListOfOccurrenceWorld list = WorldList({a.Get(), b.Get()});
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld(list);
    GeometryNode* leaf = Leaf(0);
    GroupNode* group = Group({Leaf(3)});
    ASSERT_TRUE(world->Add(leaf));
    ASSERT_TRUE(world->Add(group));
    EXPECT_EQ(world->Count(), 2);
    EXPECT_EQ(a->FilterWorld(), world.Get());
    EXPECT_EQ(b->FilterWorld(), world.Get());

    // The order in which source nodes come out is not part of the contract checked here, so both
    // sides are sorted by address before comparing.
    std::vector<Objects::ISpatialNode*> sources = Yield(world->GetIterator(Objects::ESceneFilter(0)));
    std::sort(sources.begin(), sources.end());
    std::vector<Objects::ISpatialNode*> expected{leaf, group};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sources, expected);

    for (int filter : {1, 3})
    {
        std::vector<Objects::ISpatialNode*> fed = Yield(world->GetIterator(Objects::ESceneFilter(filter)));
        ASSERT_EQ(fed.size(), 2u) << "filter " << filter;
        std::vector<Objects::IWorld*> worlds;
        for (Objects::ISpatialNode* n : fed)
        {
            auto* g = static_cast<GroupNode*>(n->GetInterface(GroupNode::InterfaceID()));
            ASSERT_NE(g, nullptr);
            worlds.push_back(g->World());
        }
        // Unlike the sources, this is compared unsorted: the group nodes must come in the order of
        // the world list, a before b.
        EXPECT_EQ(worlds, (std::vector<Objects::IWorld*>{a.Get(), b.Get()})) << "filter " << filter;
    }
}

TEST_F(FilterWorldTest, FeedsALODWorldAndTakesTheOccurrencesOutAgain)
{
    AutoPtr<LODConsolidatedWorld> lod = NewWorld();
    ListOfOccurrenceWorld list = WorldList({lod.Get()});
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld(list);
    GeometryNode* a = Leaf(0);
    GeometryNode* b = Leaf(3);
    // The shared group is reached directly from top and again through middle, so its two leaves
    // give 2 x 2 = 4 occurrences.
    GroupNode* shared = Group({a, b});
    GroupNode* middle = Group({shared});
    GroupNode* top = Group({shared, middle});
    GeometryNode* single = Leaf(7);

    ASSERT_TRUE(world->Add(top));
    ASSERT_TRUE(world->Add(single));
    // Four paths through the shared group, and the top-level leaf itself;
    // the LOD world holds none of the source nodes.
    std::vector<ARenderNode*> members = CellMembers(*lod);
    EXPECT_EQ(members.size(), 5u);
    EXPECT_EQ(std::count(members.begin(), members.end(), single), 1);
    EXPECT_EQ(lod->Count(), 0);
    EXPECT_EQ(world->Count(), 2);

    // Every group met carries one group notifier per world it sits in;
    // leaves carry none.
    EXPECT_EQ(GroupNotifiers(top), 1);
    EXPECT_EQ(GroupNotifiers(middle), 1);
    // The count follows the parents, not the leaves: shared is a child of both top and middle,
    // while those two each sit in one place.
    EXPECT_EQ(GroupNotifiers(shared), 2);
    EXPECT_EQ(GroupNotifiers(a), 0);
    EXPECT_EQ(GroupNotifiers(single), 0);

    ASSERT_TRUE(world->Remove(single));
    // Members are collected afresh after each removal, since the vector is a snapshot. Removing
    // the single leaf takes 5 down to 4 and must leave the occurrences under top alone.
    members = CellMembers(*lod);
    EXPECT_EQ(members.size(), 4u);
    EXPECT_EQ(std::count(members.begin(), members.end(), single), 0);
    ASSERT_TRUE(world->Remove(top));
    EXPECT_TRUE(CellMembers(*lod).empty());
    EXPECT_EQ(world->Count(), 0);
    EXPECT_EQ(GroupNotifiers(top), 0);
}

TEST_F(FilterWorldTest, ARepeatedCreationRunHangsNoSecondGroupNotifier)
{
    AutoPtr<LODConsolidatedWorld> lod = NewWorld();
    ListOfOccurrenceWorld list = WorldList({lod.Get()});
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld(list);
    GroupNode* top = Group({Leaf(0), Leaf(2)});
    ASSERT_TRUE(world->Add(top));
    ASSERT_EQ(GroupNotifiers(top), 1);
    // A change outside the world box reruns the creation pipeline over the
    // group, which the group occurrence agent visits again.
    for (int run = 0; run < 3; ++run)
    {
        // The two calls form a bracket around a change. Nothing on the node is really altered, so
        // any extra notifier could come only from the rerun.
        world->NodeAboutToChange(top, ChangeFlag::NewEffect);
        world->NodeChanged(top, ChangeFlag::NewEffect);
    }
    EXPECT_EQ(GroupNotifiers(top), 1);
    // The rerun must not file the group a second time in the root cell either.
    EXPECT_EQ(world->RootCell()->TotalMemberCount(), 1);
}

TEST_F(FilterWorldTest, NoNotifierOutlivesTheFilterWorld)
{
    AutoPtr<LODConsolidatedWorld> lod = NewWorld();
    GeometryNode* a = Leaf(0);
    GroupNode* inner = Group({a});
    GroupNode* top = Group({inner, Leaf(4)});
    GeometryNode* single = Leaf(8);
    // The counts are compared with this baseline rather than with zero, because nodes placed in
    // groups may already carry notifiers before the filter world sees them.
    const int before[] = {LiveNotifiers(a), LiveNotifiers(inner), LiveNotifiers(top), LiveNotifiers(single)};
    {
        // The filter world lives only inside this block, while the fed world outlives it and can
        // be inspected afterwards.
        ListOfOccurrenceWorld list = WorldList({lod.Get()});
        AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld(list);
        ASSERT_TRUE(world->Add(top));
        ASSERT_TRUE(world->Add(single));
        // Without these checks the comparison after the block would also pass if no notifier had
        // ever been hung.
        ASSERT_GT(LiveNotifiers(top), before[2]);
        ASSERT_GT(LiveNotifiers(single), before[3]);
        ASSERT_FALSE(CellMembers(*lod).empty());
    }
    // The world is gone: what it and its fed world hung on the nodes is gone
    // with it, and the fed world holds no occurrence of them.
    const int after[] = {LiveNotifiers(a), LiveNotifiers(inner), LiveNotifiers(top), LiveNotifiers(single)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], before[i]) << "node " << i;
    EXPECT_TRUE(CellMembers(*lod).empty());
    EXPECT_EQ(lod->FilterWorld(), nullptr);
    // The nodes can still change and leave their groups.
    EXPECT_TRUE(inner->RemoveChild(a, true));
    EXPECT_TRUE(top->RemoveChild(inner, true));
}

TEST_F(FilterWorldTest, NodesMoveBetweenTheRootCellAndTheDynamicList)
{
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld();
    // An empty list is enough to make the world accept nodes. With nothing fed, the cases below
    // look at the filing alone.
    ListOfOccurrenceWorld none;
    world->UpdateWorldList(none);
    // One move to play through: the dynamic flag before and after the change, and the change
    // reported to the world. Both directions appear with NewMatrix and with NewEffect, since
    // refiling must not depend on the box having changed.
    struct Case
    {
        const char* name;
        bool dynamicBefore;
        bool dynamicAfter;
        unsigned int change;
    } cases[] = {
        {"turns dynamic with a box change", false, true, ChangeFlag::NewMatrix},
        {"turns dynamic without a box change", false, true, ChangeFlag::NewEffect},
        {"turns static with a box change", true, false, ChangeFlag::NewMatrix},
        {"turns static without a box change", true, false, ChangeFlag::NewEffect},
        {"stays static with a box change", false, false, ChangeFlag::NewMatrix},
        {"stays static with a new style", false, false, ChangeFlag::NewStyle},
        {"stays static otherwise", false, false, ChangeFlag::NewEffect},
        {"stays dynamic", true, true, ChangeFlag::NewMatrix},
    };
    // Stays in the world through all cases, so the count is 2 while a case's node is in and 1 once
    // it has left; a node filed twice or lost would show.
    GeometryNode* other = Leaf(10);
    ASSERT_TRUE(world->Add(other));
    for (const Case& c : cases)
    {
        GeometryNode* node = Leaf(0);
        node->SetFlags(ItemFlag::NeverCulledHost, c.dynamicBefore);
        ASSERT_TRUE(world->Add(node)) << c.name;
        // This call must come while the node still has its old flags, and NodeChanged after they
        // are switched, so the world sees both states. In the first case the node is in the root
        // cell at the first call and belongs in the dynamic list at the second.
        world->NodeAboutToChange(node, c.change);
        node->SetFlags(ItemFlag::NeverCulledHost, c.dynamicAfter);
        world->NodeChanged(node, c.change);

        std::vector<ARenderNode*> cell;
        LODWorldTests::CollectMembers(world->RootCell(), cell);
        const bool inCell = std::count(cell.begin(), cell.end(), node) == 1;
        EXPECT_EQ(std::count(cell.begin(), cell.end(), node), c.dynamicAfter ? 0 : 1) << c.name;
        EXPECT_EQ(world->DynamicNodes().Contains(node), c.dynamicAfter) << c.name;
        // The node must be in exactly one of the two places. Being in both, or in neither, makes
        // the two sides equal and fails here.
        EXPECT_NE(inCell, world->DynamicNodes().Contains(node)) << c.name;
        EXPECT_EQ(world->Count(), 2) << c.name;
        // Ends the case with the node removed from wherever it was refiled, which also proves that
        // the world can still find it there.
        EXPECT_TRUE(world->Remove(node)) << c.name;
        EXPECT_EQ(world->Count(), 1) << c.name;
    }
}

TEST_F(FilterWorldTest, AWorldWithoutAWorldListRefusesNodes)
{
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld();
    GeometryNode* still = Leaf(0);
    GeometryNode* dynamic = Leaf(3);
    // This flag sends a node to the dynamic list, so the refusal is tested on both filing routes.
    dynamic->SetFlags(ItemFlag::NoCulling, true);
    EXPECT_FALSE(world->Add(still));
    EXPECT_FALSE(world->Add(dynamic));
    EXPECT_EQ(world->Count(), 0);
    // A refused node must be left untouched, with no notifier hung on it before the refusal.
    EXPECT_EQ(LiveNotifiers(still), 0);
    // Having no list and having an empty one are different states: the same two nodes are refused
    // before this update and accepted after it.
    ListOfOccurrenceWorld none;
    world->UpdateWorldList(none);
    EXPECT_TRUE(world->Add(still));
    EXPECT_TRUE(world->Add(dynamic));
    EXPECT_EQ(world->Count(), 2);
}

TEST_F(FilterWorldTest, RemovalAnswersAndWarnings)
{
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld();
    ListOfOccurrenceWorld none;
    world->UpdateWorldList(none);
    GeometryNode* dynamic = Leaf(0);
    dynamic->SetFlags(ItemFlag::NoCulling, true);
    GeometryNode* still = Leaf(3);
    ASSERT_TRUE(world->Add(dynamic));
    ASSERT_TRUE(world->Add(still));
    EXPECT_TRUE(world->DynamicNodes().Contains(dynamic));
    // The root cell counts only the still node, while Count() takes in both places: 1 in the cell
    // + 1 in the dynamic list = 2.
    EXPECT_EQ(world->RootCell()->TotalMemberCount(), 1);
    EXPECT_EQ(world->Count(), 2);
    EXPECT_FALSE(world->Add(nullptr));
    EXPECT_FALSE(world->Remove(nullptr));
    {
        // The captured text accumulates, so it is checked to be empty after the successful
        // removal; the message then belongs to the second attempt, which must also leave the count
        // at 1.
        DeviceTests::ReportCapture reports;
        EXPECT_TRUE(world->Remove(dynamic));
        EXPECT_EQ(reports.Joined(), "");
        EXPECT_EQ(world->Count(), 1);
        EXPECT_FALSE(world->Remove(dynamic));
        EXPECT_EQ(reports.Joined(), "Attempting to remove a node that does not exist in this world.\n");
        EXPECT_EQ(world->Count(), 1);
    }
    EXPECT_TRUE(world->Remove(still));
    // Only the answer is checked for the node from the root cell, as the capture has already
    // ended.
    EXPECT_FALSE(world->Remove(still));
    EXPECT_EQ(world->Count(), 0);
}

TEST_F(FilterWorldTest, ANewWorldListKeepsTheSourceNodesAndFeedsTheNewWorlds)
{
    AutoPtr<LODConsolidatedWorld> first = NewWorld();
    AutoPtr<LODConsolidatedWorld> second = NewWorld();
    ListOfOccurrenceWorld list = WorldList({first.Get()});
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld(list);
    GroupNode* shared = Group({Leaf(0)});
    // The shared group sits in top and in a nameless group under top, which gives its one leaf two
    // paths.
    GroupNode* top = Group({shared, Group({shared})});
    GeometryNode* single = Leaf(5);
    GeometryNode* dynamic = Leaf(9);
    dynamic->SetFlags(ItemFlag::NoCulling, true);
    ASSERT_TRUE(world->Add(top));
    ASSERT_TRUE(world->Add(single));
    ASSERT_TRUE(world->Add(dynamic));
    // Two paths to the shared group's leaf, and the two top-level leaves.
    ASSERT_EQ(CellMembers(*first).size(), 4u);

    ListOfOccurrenceWorld next = WorldList({second.Get()});
    // Replacing the list has to withdraw the occurrences from the old world and build them in the
    // new one, without the caller adding any node again.
    world->UpdateWorldList(next);
    EXPECT_EQ(world->Count(), 3);
    EXPECT_TRUE(world->DynamicNodes().Contains(dynamic));
    // Filing is unchanged by the switch: top and single in the cell, the dynamic node in its list,
    // 2 + 1 = 3 in all.
    EXPECT_EQ(world->RootCell()->TotalMemberCount(), 2);
    EXPECT_TRUE(CellMembers(*first).empty());
    EXPECT_EQ(CellMembers(*second).size(), 4u);
    EXPECT_EQ(first->FilterWorld(), nullptr);
    EXPECT_EQ(second->FilterWorld(), world.Get());
    // The same numbers as a first filing would give, so the switch neither doubles the group
    // notifiers nor loses them.
    EXPECT_EQ(GroupNotifiers(top), 1);
    EXPECT_EQ(GroupNotifiers(shared), 2); // one per parent world it sits in

    // The nodes still leave through the world, taking their occurrences.
    ASSERT_TRUE(world->Remove(top));
    ASSERT_TRUE(world->Remove(single));
    ASSERT_TRUE(world->Remove(dynamic));
    EXPECT_TRUE(CellMembers(*second).empty());
}

TEST_F(FilterWorldTest, TheCreationPipelineCanBeReplaced)
{
    AutoPtr<LODConsolidatedWorld> lod = NewWorld();
    ListOfOccurrenceWorld list = WorldList({lod.Get()});
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld(list);
    // Without a creation filter nothing marks the subtree being filed: the
    // groups still get their notifiers, the fed world no occurrence.
    ListOfAgents agents;
    // The agent has to be told which filter world it works for, because here it is built by hand.
    auto* group = new GroupOccurrenceAgent();
    group->FilterWorld(world.Get());
    agents.Add(group);
    agents.Add(lod->AcquireOccurrenceCreationAgent());
    world->OccurrrenceAgents(agents);
    // The world empties the list it is handed, so the caller can't go on using the agents through
    // it.
    EXPECT_EQ(agents.Count(), 0);
    GroupNode* top = Group({Leaf(0)});
    ASSERT_TRUE(world->Add(top));
    EXPECT_EQ(GroupNotifiers(top), 1);
    EXPECT_TRUE(CellMembers(*lod).empty());
}

TEST_F(FilterWorldTest, ClearEmptiesTheWorldAndTheFedWorlds)
{
    AutoPtr<LODConsolidatedWorld> lod = NewWorld();
    ListOfOccurrenceWorld list = WorldList({lod.Get()});
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld(list);
    GroupNode* top = Group({Leaf(0), Leaf(2)});
    GeometryNode* dynamic = Leaf(9);
    dynamic->SetFlags(ItemFlag::NoCulling, true);
    ASSERT_TRUE(world->Add(top));
    ASSERT_TRUE(world->Add(dynamic));
    // Clearing has to reach the root cell, the dynamic list and the occurrences in the fed world.
    world->Clear();
    EXPECT_EQ(world->Count(), 0);
    EXPECT_TRUE(CellMembers(*lod).empty());
    EXPECT_EQ(GroupNotifiers(top), 0);
    // Zero can be expected outright here, as top was never placed in a group.
    EXPECT_EQ(LiveNotifiers(top), 0);
    // The world takes them again afterwards.
    ASSERT_TRUE(world->Add(top));
    // Only the two leaves under top come back, since the dynamic node isn't added again. The list
    // of fed worlds survives the clearing, so no new UpdateWorldList is needed.
    EXPECT_EQ(CellMembers(*lod).size(), 2u);
}
} // namespace FilterWorldTests

namespace FilterWorldTests
{
namespace
{
// Collects the members below the instancing world's root cell, the counterpart of CellMembers for
// the LOD world.
std::vector<ARenderNode*> InstancingMembers(Instancing::LODInstancingWorld& world)
{
    std::vector<ARenderNode*> out;
    LODWorldTests::CollectMembers(world.RootCell(), out);
    return out;
}
} // namespace

TEST_F(FilterWorldTest, FeedsALODWorldAndAnInstancingWorldFromOneScene)
{
    AutoPtr<LODConsolidatedWorld> lod = NewWorld();
    AutoPtr<Instancing::LODInstancingWorld> instancing = new Instancing::LODInstancingWorld();
    ListOfOccurrenceWorld list = WorldList({lod.Get(), instancing.Get()});
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld(list);
    // Leaves that share their vertex buffers are instancing candidates.
    GeometryNode* a = Leaf(0);
    GeometryNode* b = Leaf(3);
    for (GeometryNode* leaf : {a, b})
        leaf->SetFlags(ItemFlag::SharedVertexBuffers, true);
    GroupNode* shared = Group({a, b});
    GroupNode* top = Group({shared, Group({shared})});
    ASSERT_TRUE(world->Add(top));
    // Two leaves over two paths make 4, and each fed world gets the full set: the occurrences are
    // not shared out between them.
    EXPECT_EQ(CellMembers(*lod).size(), 4u);
    EXPECT_EQ(InstancingMembers(*instancing).size(), 4u);
    EXPECT_EQ(instancing->FilterWorld(), world.Get());

    // The instancing world draws behind its group node in the fed view.
    std::vector<Objects::ISpatialNode*> fed = Yield(world->GetIterator(Objects::ESceneFilter(1)));
    ASSERT_EQ(fed.size(), 2u);
    EXPECT_EQ(static_cast<GroupNode*>(fed[1]->GetInterface(GroupNode::InterfaceID()))->World(),
              static_cast<Objects::IWorld*>(instancing.Get()));

    ASSERT_TRUE(world->Remove(top));
    EXPECT_TRUE(CellMembers(*lod).empty());
    EXPECT_TRUE(InstancingMembers(*instancing).empty());
}

TEST_F(FilterWorldTest, NoInstancingNotifierOutlivesTheFilterWorld)
{
    AutoPtr<Instancing::LODInstancingWorld> instancing = new Instancing::LODInstancingWorld();
    GeometryNode* a = Leaf(0);
    a->SetFlags(ItemFlag::SharedVertexBuffers, true);
    GroupNode* top = Group({a});
    // As in the LOD variant of this test, the baseline is taken before the filter world exists.
    const int before[] = {LiveNotifiers(a), LiveNotifiers(top)};
    {
        ListOfOccurrenceWorld list = WorldList({instancing.Get()});
        AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld(list);
        ASSERT_TRUE(world->Add(top));
        ASSERT_EQ(InstancingMembers(*instancing).size(), 1u);
        // The leaf is nested in a group, yet the instancing world's occurrence hangs something on
        // the leaf itself; this is what must vanish with the filter world.
        ASSERT_GT(LiveNotifiers(a), before[0]);
    }
    EXPECT_EQ(LiveNotifiers(a), before[0]);
    EXPECT_EQ(LiveNotifiers(top), before[1]);
    EXPECT_TRUE(InstancingMembers(*instancing).empty());
    EXPECT_EQ(instancing->FilterWorld(), nullptr);
}
} // namespace FilterWorldTests

namespace FilterWorldTests
{
TEST_F(FilterWorldTest, AFrameDrawsTheSourceNodesOneByOneOrTheFedWorldsMergedData)
{
    // The agents are looked up by name in the lambda below, so they have to be registered first.
    PipelineTests::RegisterStandardAgents();
    AutoPtr<LODConsolidatedWorld> lod = NewWorld();
    ListOfOccurrenceWorld list = WorldList({lod.Get()});
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld(list);
    // One leaf placed by six groups: six occurrences of one effect.
    GeometryNode* leaf = Leaf(0);
    for (int g = 0; g < 6; ++g)
    {
        GroupNode* group = Group({leaf});
        group->WorldMatrix(
            new Objects::SharedMatrix(Objects::ADevMatrix::Translation({2.0f * float(g), 0, 0})), true);
        ASSERT_TRUE(world->Add(group));
    }
    ASSERT_EQ(CellMembers(*lod).size(), 6u);
    // Runs one frame with the given filter agent and returns the number of draws and of triangles.
    // Each call builds its own agent list and pipeline, so the two runs share only the world and
    // the device.
    auto draws = [&](const wchar* filterAgent)
    {
        auto* agents = new ListOfAgents();
        for (const wchar* name : {filterAgent, u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"})
            agents->AddAgent(Objects::Intern(name));
        APipeline pipeline;
        pipeline.Agents(agents);
        AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
        // Empties the log so that it holds the draws of this run alone.
        device->ClearLog();
        pipeline.Run(
            *dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            world.Get());
        int triangles = 0;
        for (const auto& d : device->Draws())
            triangles += d.indexCount / 3;
        return std::pair<size_t, int>(device->Draws().size(), triangles);
    };
    // Filter 0: every occurrence drawn on its own; filter 1: the LOD world's
    // merged mesh, the same twelve triangles in one draw.
    EXPECT_EQ(draws(u"ConsolidationFilterAgent"), (std::pair<size_t, int>(6, 12)));
    EXPECT_EQ(draws(u"DrawFilterAgent"), (std::pair<size_t, int>(1, 12)));
    APipeline::Terminate();
}
} // namespace FilterWorldTests

namespace FilterWorldTests
{
TEST_F(FilterWorldTest, AFedInstancingWorldDrawsTheOccurrencesOfAMeshAsInstances)
{
    PipelineTests::RegisterStandardAgents();
    AutoPtr<Instancing::LODInstancingWorld> instancing = new Instancing::LODInstancingWorld();
    ListOfOccurrenceWorld list = WorldList({instancing.Get()});
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld(list);
    GeometryNode* leaf = Leaf(0);
    // Marks the leaf as a candidate for instancing; the twenty groups then place this one mesh at
    // x = 0 to 19.
    leaf->SetFlags(ItemFlag::SharedVertexBuffers, true);
    for (int g = 0; g < 20; ++g)
    {
        GroupNode* group = Group({leaf});
        group->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({float(g), 0, 0})),
                           true);
        ASSERT_TRUE(world->Add(group));
    }
    auto run = [&](const wchar* filterAgent)
    {
        auto* agents = new ListOfAgents();
        for (const wchar* name : {filterAgent, u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"})
            agents->AddAgent(Objects::Intern(name));
        APipeline pipeline;
        pipeline.Agents(agents);
        AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(device);
        device->ClearLog();
        pipeline.Run(
            *dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            world.Get());
        std::vector<int> instances;
        for (const auto& d : device->Draws())
            instances.push_back(d.instanceCount);
        return instances;
    };
    // Mind the brackets: (20, 0) is twenty draws with an instance count of 0, meaning not
    // instanced, while {20} is a single draw with 20 instances.
    EXPECT_EQ(run(u"ConsolidationFilterAgent"), std::vector<int>(20, 0)) << "one by one";
    EXPECT_EQ(run(u"DrawFilterAgent"), std::vector<int>{20}) << "one instanced draw of the mesh";
    APipeline::Terminate();
}

TEST_F(FilterWorldTest, PassesOverTheSourcesStartingAtOnceAfterAddsEachMeetEveryNodeOnce)
{
    // Each frame adds leaves to the root cell, then four passes walk the
    // sources at once, reading each cell's box before its iterator: none may
    // read a cell another one is splitting.
    AutoPtr<LODConsolidatedWorld> fed = NewWorld();
    ListOfOccurrenceWorld list = WorldList({fed.Get()});
    AutoPtr<OccurrenceFilterWorld> world = new OccurrenceFilterWorld(list);
    std::vector<Objects::ISpatialNode*> added;
    const Objects::SBox3 everywhere = SpatialFixtures::Box(-1e6, -1e6, -1e6, 1e6, 1e6, 1e6);
    for (int frame = 0; frame < 3; ++frame)
    {
        for (int i = 0; i < 150; ++i)
        {
            // Spreads the leaves along x without repeats: 7 shares no factor with 1000 and the
            // running index stays below 450. Index 143 gives 1001 % 1000 = 1, and the first leaf
            // of the second frame gives 1050 % 1000 = 50.
            GeometryNode* leaf = Leaf(float((frame * 150 + i) * 7 % 1000));
            ASSERT_TRUE(world->Add(leaf));
            added.push_back(leaf);
        }
        // Sized before the passes start, so each one appends to its own vector and the outer
        // vector never moves under them.
        std::vector<std::vector<Objects::ISpatialNode*>> seen(4);
        VyxTest::RunAtOnce(4,
                           [&world, &seen, &everywhere](int pass)
                           {
                               std::vector<Objects::ISpatialNode*>& s = seen[size_t(pass)];
                               // Each pass takes an iterator of its own and deletes it when done;
                               // the world is the one thing the passes share.
                               Objects::IWorldIterator* it =
                                   world->GetIterator(Objects::eSceneFilterOriginal);
                               it->MoveFirst({0, 0, 0});
                               while (Objects::ISpatialNode* n = it->MoveNext())
                                   SpatialFixtures::Walk(n, s, {0, 0, 0}, &everywhere);
                               it->Delete();
                               std::sort(s.begin(), s.end());
                           });
        // The nodes of earlier frames stay in, so 150, 300 and then 450 are expected. Comparing
        // whole sorted vectors catches a node met twice as well as one missed.
        std::vector<Objects::ISpatialNode*> expected = added;
        std::sort(expected.begin(), expected.end());
        for (const auto& s : seen)
            EXPECT_EQ(s, expected) << "frame " << frame;
    }
    // Confirms that the root cell did split; with a single leaf cell the passes would never have
    // met the case this test is about.
    EXPECT_FALSE(world->RootCell()->IsLeaf());
}
} // namespace FilterWorldTests
