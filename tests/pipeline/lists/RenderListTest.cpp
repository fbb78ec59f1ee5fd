/*
 * Exercises two kinds of render list and a skip set. Walk turns a list's iterator into a vector of
 * ids that the tests compare, and Nodes owns the nodes that are added. Both kinds return ordinary
 * nodes before never-culled ones and put a cell in place of the ordinary ones when an acceleration
 * is chosen; the skip list differs in ordering nodes by address. The skip set is tested alone, for
 * the spread of its random levels.
 */
#include "core/bsp/BSPCell.h"
#include "core/bsp/LocaleCell.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/lists/RenderSkipList.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
namespace
{
constexpr unsigned kNoCulling = 0x4000;

// What an iterator yields: node ids, -1 for a cell.
template <class W>
std::vector<int> Walk(W& world, Objects::ESceneFilter filter = Objects::eSceneFilterOriginal)
{
    std::vector<int> ids;
    Objects::IWorldIterator* it = world.GetIterator(filter);
    // The id -100 marks a missing iterator; an empty vector would look the same as an empty list.
    if (!it)
        return {-100};
    it->MoveFirst({0, 0, 0});
    // The cast relies on every non-cell node being a TestNode, as those from Nodes are.
    while (Objects::ISpatialNode* n = it->MoveNext())
        ids.push_back(n->IsCell() ? -1 : static_cast<TestNode*>(n)->Id());
    it->Delete();
    return ids;
}

template <class L> L* NewList(int acceleration)
{
    // Detach passes the reference to the caller, who has to end with ReleaseRef.
    L* list = Objects::MakeShared<L>(nullptr, typename ARenderList::AccelerationType(acceleration)).Detach();
    return list;
}

// Nodes with boxes, some never culled.
struct Nodes
{
    // Holds a reference to each node made, so a node that is in no list has a count of 1.
    TestWorld owner;
    TestNode* Make(int id, bool noCulling = false)
    {
        TestNode* n = owner.Make(id);
        // Node 3 spans x from 3 to 3.5, so boxes of different ids do not touch.
        n->mBox = Objects::SBox3(vec3<double>{double(id), 0, 0}, vec3<double>{id + 0.5, 1, 1});
        // Set before the node is handed to a list, which sorts it by this flag on Add.
        n->SetFlags(kNoCulling, noCulling);
        return n;
    }
};
} // namespace

TEST(RenderList, IteratesItemsInOrderThenNeverCulledNodesOrTheTreeFirst)
{
    struct Case
    {
        int acceleration;
        std::vector<std::pair<int, bool>> nodes;
        std::vector<int> expected;
    } cases[] = {
        {0, {{2, false}, {7, true}, {1, false}}, {2, 1, 7}},
        {1, {{7, true}, {8, true}}, {7, 8}},
        {1, {{2, false}, {7, true}, {1, false}}, {-1, 7}},
        {2, {{3, false}, {9, true}}, {-1, 9}},
    };
    for (const Case& c : cases)
    {
        Nodes nodes;
        ARenderList* list = NewList<ARenderList>(c.acceleration);
        for (auto [id, noCulling] : c.nodes)
            EXPECT_TRUE(list->Add(nodes.Make(id, noCulling)));
        EXPECT_EQ(Walk(*list), c.expected) << "acceleration " << c.acceleration;
        EXPECT_EQ(list->Count(), int(c.nodes.size()));
        list->ReleaseRef();
    }
}

TEST(RenderList, FilterTwoGivesNoIteratorAndAnEmptyListAnEmptyOne)
{
    ARenderList* list = NewList<ARenderList>(0);
    EXPECT_EQ(Walk(*list, Objects::eSceneFilterNoSpatial), std::vector<int>{-100});
    EXPECT_TRUE(Walk(*list).empty());
    EXPECT_TRUE(list->IsEmpty());
    list->ReleaseRef();
}

TEST(RenderList, CompiledFlagFollowsOrdinaryNodesAndCostIsKept)
{
    Nodes nodes;
    ARenderList* list = NewList<ARenderList>(1);
    EXPECT_EQ(list->GetCost(), 1.0f);
    list->Add(nodes.Make(0));
    list->Add(nodes.Make(1));
    Walk(*list);
    EXPECT_TRUE(list->Test(eRenderListCompiled));
    list->Add(nodes.Make(2, true));
    EXPECT_TRUE(list->Test(eRenderListCompiled)) << "a never-culled node leaves the tree as it is";
    const float cost = list->GetCost();
    EXPECT_GT(cost, 0.0f);
    // An ordinary node belongs in the tree, so the tree is out of date until the next walk.
    list->Add(nodes.Make(3));
    EXPECT_FALSE(list->Test(eRenderListCompiled));
    Walk(*list);
    EXPECT_EQ(list->GetCost(), cost);
    list->SetFlags(0x3, true);
    list->SetFlags(0x1, false);
    EXPECT_EQ(list->Flags() & 0x3u, 0x2u);
    EXPECT_TRUE(list->TestAll(0));
    list->ReleaseRef();
}

TEST(RenderList, RemovedNodesAreSkippedAndRemovedOnce)
{
    Nodes nodes;
    ARenderList* list = NewList<ARenderList>(0);
    TestNode* a = nodes.Make(0);
    TestNode* b = nodes.Make(1, true);
    list->Add(a);
    list->Add(nodes.Make(2));
    list->Add(b);
    EXPECT_TRUE(list->Remove(a));
    EXPECT_FALSE(list->Remove(a));
    EXPECT_TRUE(list->Remove(b));
    EXPECT_EQ(Walk(*list), std::vector<int>{2});
    EXPECT_EQ(list->Count(), 1);
    list->ReleaseRef();
}

TEST(RenderList, NodeThatBecomesNeverCulledMovesBetweenTheLists)
{
    Nodes nodes;
    ARenderList* list = NewList<ARenderList>(0);
    TestNode* n = nodes.Make(0);
    list->Add(n);
    list->Add(nodes.Make(1));
    list->Add(nodes.Make(2, true));
    list->NodeAboutToChange(n, 0);
    n->SetFlags(kNoCulling, true);
    list->NodeChanged(n, 0);
    // Node 0 is appended to its new group each time: after 2 here, after 1 below, not back at its
    // old place.
    EXPECT_EQ(Walk(*list), (std::vector<int>{1, 2, 0}));
    list->NodeAboutToChange(n, 0);
    n->SetFlags(kNoCulling, false);
    list->NodeChanged(n, 0);
    EXPECT_EQ(Walk(*list), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(n->RefCount(), 2) << "the owner's reference and the list's";
    list->ReleaseRef();
}

TEST(RenderList, CopyTakesTheNodesWithoutTheTree)
{
    Nodes nodes;
    ARenderList* list = NewList<ARenderList>(1);
    list->Add(nodes.Make(0));
    Walk(*list);
    auto* copy = static_cast<ARenderList*>(list->Clone());
    // Matched by the copy's own ReleaseRef at the end.
    copy->AddRef();
    EXPECT_EQ(copy->RootCell(), nullptr);
    EXPECT_FALSE(copy->Test(eRenderListCompiled));
    EXPECT_NE(copy->ListID(), list->ListID());
    list->ReleaseRef();
    EXPECT_EQ(Walk(*copy), std::vector<int>{-1});
    copy->ReleaseRef();
}

TEST(RenderSkipList, YieldsNodesInAddressOrderThenNeverCulledOnes)
{
    Nodes nodes;
    std::vector<TestNode*> made;
    // Every fifth node is never culled: 0, 5, 10 and 15, leaving 16 ordinary ones.
    for (int i = 0; i < 20; ++i)
        made.push_back(nodes.Make(i, i % 5 == 0));
    RenderSkipList* list = NewList<RenderSkipList>(0);
    // 7 and 20 share no factor, so (i * 7) % 20 meets each index once in mixed order, starting 13,
    // 6, 19. The order of adding must not show in the walk.
    for (int i = 19; i >= 0; --i)
        list->Add(made[size_t((i * 7) % 20)]);
    std::vector<TestNode*> ordinary, never;
    for (TestNode* n : made)
        (n->Id() % 5 == 0 ? never : ordinary).push_back(n);
    // Compared as integers, since < on pointers to separate objects has no specified result.
    auto byAddress = [](TestNode* a, TestNode* b) { return uintptr_t(a) < uintptr_t(b); };
    std::sort(ordinary.begin(), ordinary.end(), byAddress);
    std::sort(never.begin(), never.end(), byAddress);
    std::vector<int> expected;
    for (TestNode* n : ordinary)
        expected.push_back(n->Id());
    for (TestNode* n : never)
        expected.push_back(n->Id());
    EXPECT_EQ(Walk(*list), expected);
    list->ReleaseRef();
}

TEST(RenderSkipList, KeepsDuplicatesRefusesAbsentNodesAndClearsToNothing)
{
    Nodes nodes;
    RenderSkipList* list = NewList<RenderSkipList>(0);
    TestNode* n = nodes.Make(0);
    list->Add(n);
    list->Add(n);
    EXPECT_EQ(Walk(*list), (std::vector<int>{0, 0}));
    // Takes out one of the two entries, not both.
    EXPECT_TRUE(list->Remove(n));
    EXPECT_EQ(Walk(*list), std::vector<int>{0});
    EXPECT_FALSE(list->Remove(nodes.Make(1)));
    EXPECT_EQ(list->Count(), 1);
    // 198 more nodes, 99 in each group, so both have something to clear.
    for (int i = 2; i < 200; ++i)
        list->Add(nodes.Make(i, i % 2 == 0));
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(list->Items().TopLevel(), 0);
    EXPECT_EQ(list->NoCullingItems().TopLevel(), 0);
    // What remains is the owner's reference: the list gave back its own.
    EXPECT_EQ(n->RefCount(), 1);
    list->ReleaseRef();
}

TEST(RenderSkipList, AccelerationChoosesTheRootCellKind)
{
    for (int acceleration : {1, 2})
    {
        Nodes nodes;
        RenderSkipList* list = NewList<RenderSkipList>(acceleration);
        list->Add(nodes.Make(0));
        list->Add(nodes.Make(1));
        // The walk builds the root, so it comes before RootCell is asked.
        EXPECT_EQ(Walk(*list), std::vector<int>{-1});
        ISpatialCell* root = list->RootCell();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(dynamic_cast<BSPCell*>(root) != nullptr, acceleration == 1);
        EXPECT_EQ(dynamic_cast<LocaleCell*>(root) != nullptr, acceleration == 2);
        EXPECT_EQ(root->TotalMemberCount(), 2);
        list->ReleaseRef();
    }
}

// The C library's generator has a range far beyond 15 bits here: levels must
// still be drawn from [0, 1) and stay within the maximum level.
TEST(SkipSet, LevelsFollowTheLevelProbabilityAndStayWithinTheMaximum)
{
    std::srand(11);
    // Each level is reached by about a quarter of the nodes on the one below: of 4000 some 1000
    // get to level 1 and 3000 stay at level 0. The bounds below leave room for chance.
    Objects::SkipSet<int*> set(0.25);
    std::vector<int> values(4000);
    int levels[11] = {};
    for (int i = 0; i < 4000; ++i)
    {
        // Drawn just to be counted: Insert is not given this level.
        const int level = set.RandomLevel();
        // Assertions, because level then indexes an array of 11.
        ASSERT_GE(level, 0);
        ASSERT_LE(level, 10);
        ++levels[level];
        EXPECT_TRUE(set.Insert(&values[size_t(i)]));
    }
    EXPECT_EQ(set.Count(), 4000);
    EXPECT_LE(set.TopLevel(), 10);
    EXPECT_EQ(set.CountAtLevel(0), 4000);
    const int atOne = set.CountAtLevel(1);
    EXPECT_GT(atOne, 800);
    EXPECT_LT(atOne, 1200) << "about a quarter of the nodes reach level 1";
    EXPECT_GT(levels[0], 2700);
    // Takes out the even indexes, 2000 values; index 0 is then gone already and index 1 still
    // there.
    for (int i = 0; i < 4000; i += 2)
        EXPECT_TRUE(set.Remove(&values[size_t(i)]));
    EXPECT_FALSE(set.Remove(&values[0]));
    EXPECT_EQ(set.Count(), 2000);
    EXPECT_TRUE(set.Contains(&values[1]));
}
} // namespace PipelineTests

namespace PipelineTests
{
TEST(RenderList, PassWithSceneFilterTwoBeginsAndEndsWithoutNodes)
{
    Nodes nodes;
    ARenderList* list = NewList<ARenderList>(0);
    list->Add(nodes.Make(0));
    ADrawContext* dc = NewContext(nullptr);
    dc->SceneFilter(Objects::eSceneFilterNoSpatial);
    PipelineRig p(1);
    p.Run(*dc, list);
    EXPECT_EQ(p.agents[0]->begins, 1);
    EXPECT_EQ(p.agents[0]->ends, 1);
    EXPECT_TRUE(p.agents[0]->visits.empty());
    // Same list and rig, so the filter alone makes the difference.
    dc->SceneFilter(Objects::eSceneFilterOriginal);
    p.Run(*dc, list);
    EXPECT_EQ(p.agents[0]->VisitsOf(0), 1);
    dc->ReleaseRef();
    list->ReleaseRef();
}
} // namespace PipelineTests
