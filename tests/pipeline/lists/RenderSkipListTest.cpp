/*
 * Puts a skip-list render list through walk order, duplicates, removal, clearing and the choice of
 * root cell on one thread, then hands the class to the shared test of passes at once. Results are
 * read through Walk, which turns nodes into ids and a cell into -1. Nodes is declared before the
 * list, and the list is released by hand at the end of each test body here, so the nodes outlive
 * it.
 */
#include "tests/pipeline/lists/RenderListTestSupport.h"

#include "core/bsp/BSPCell.h"
#include "core/bsp/LocaleCell.h"
#include "pipeline/lists/RenderSkipList.h"

namespace PipelineTests
{
TEST(RenderSkipList, YieldsNodesInAddressOrderThenNeverCulledOnes)
{
    Nodes nodes;
    std::vector<TestNode*> made;
    for (int i = 0; i < 20; ++i)
        made.push_back(nodes.Make(i, i % 5 == 0));
    RenderSkipList* list = NewList<RenderSkipList>(0);
    // 7 and 20 share no factor, so this adds each node once in scrambled order, starting 13, 6,
    // 19; the sorted walk can't come from the order of adding.
    for (int i = 19; i >= 0; --i)
        list->Add(made[size_t((i * 7) % 20)]);
    std::vector<TestNode*> ordinary, never;
    for (TestNode* n : made)
        (n->Id() % 5 == 0 ? never : ordinary).push_back(n);
    // Compares addresses as integers, because < on pointers to unrelated objects has no specified
    // result.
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
    EXPECT_TRUE(list->Remove(n));
    EXPECT_EQ(Walk(*list), std::vector<int>{0});
    EXPECT_FALSE(list->Remove(nodes.Make(1)));
    EXPECT_EQ(list->Count(), 1);
    // Even ids are never culled and odd ones ordinary, so both skip sets hold nodes before Clear
    // and both level checks mean something.
    for (int i = 2; i < 200; ++i)
        list->Add(nodes.Make(i, i % 2 == 0));
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(list->Items().TopLevel(), 0);
    EXPECT_EQ(list->NoCullingItems().TopLevel(), 0);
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
        EXPECT_EQ(Walk(*list), std::vector<int>{-1});
        ISpatialCell* root = list->RootCell();
        ASSERT_NE(root, nullptr);
        // Comparing the cast with the acceleration checks both directions: for 1 the root must be
        // a BSPCell and must not be a LocaleCell.
        EXPECT_EQ(dynamic_cast<BSPCell*>(root) != nullptr, acceleration == 1);
        EXPECT_EQ(dynamic_cast<LocaleCell*>(root) != nullptr, acceleration == 2);
        EXPECT_EQ(root->TotalMemberCount(), 2);
        list->ReleaseRef();
    }
}
TEST(RenderSkipList, PassesAtOnceAfterEditsEachMeetEveryNodeOnce)
{
    ExpectPassesAtOnceAfterEditsEachMeetEveryNodeOnce<RenderSkipList>();
}
} // namespace PipelineTests
