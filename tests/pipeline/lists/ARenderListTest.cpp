/*
 * Checks a render list that keeps ordinary nodes apart from those flagged as never culled. Adding,
 * removing and changing nodes edits the two groups, and a walk over the list builds a tree for the
 * ordinary ones when an acceleration is chosen. A flag tells whether that tree still matches. The
 * last tests run passes over the list and check which nodes are met.
 */
#include "tests/pipeline/lists/RenderListTestSupport.h"

namespace PipelineTests
{
TEST(RenderList, IteratesItemsInOrderThenNeverCulledNodesOrTheTreeFirst)
{
    // Acceleration 0 yields the ordinary nodes in the order added, 2 then 1, and the never-culled
    // 7 last. With 1 or 2 a single -1, the root cell, stands for the ordinary nodes; the second
    // row has none, so no cell appears.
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
    // The walk builds the tree, so the flag can be tested only after it.
    Walk(*list);
    EXPECT_TRUE(list->Test(eRenderListCompiled));
    list->Add(nodes.Make(2, true));
    EXPECT_TRUE(list->Test(eRenderListCompiled)) << "a never-culled node leaves the tree as it is";
    const float cost = list->GetCost();
    EXPECT_GT(cost, 0.0f);
    list->Add(nodes.Make(3));
    EXPECT_FALSE(list->Test(eRenderListCompiled));
    Walk(*list);
    // The tree now covers three ordinary nodes instead of two, yet the cost stays as first
    // computed.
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
    // The two calls bracket the flag change: the flag decides which group holds the node, so the
    // list must be told before and after.
    list->NodeAboutToChange(n, 0);
    n->SetFlags(kNoCulling, true);
    list->NodeChanged(n, 0);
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
    copy->AddRef();
    EXPECT_EQ(copy->RootCell(), nullptr);
    EXPECT_FALSE(copy->Test(eRenderListCompiled));
    EXPECT_NE(copy->ListID(), list->ListID());
    // The copy must stand without the list it came from, so that is released first.
    list->ReleaseRef();
    EXPECT_EQ(Walk(*copy), std::vector<int>{-1});
    copy->ReleaseRef();
}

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
    // Without an iterator no node is visited, but the pass still opens and closes its agent.
    EXPECT_EQ(p.agents[0]->ends, 1);
    EXPECT_TRUE(p.agents[0]->visits.empty());
    dc->SceneFilter(Objects::eSceneFilterOriginal);
    p.Run(*dc, list);
    EXPECT_EQ(p.agents[0]->VisitsOf(0), 1);
    dc->ReleaseRef();
    list->ReleaseRef();
}
TEST(RenderList, PassesAtOnceAfterEditsEachMeetEveryNodeOnce)
{
    ExpectPassesAtOnceAfterEditsEachMeetEveryNodeOnce<ARenderList>();
}
} // namespace PipelineTests
