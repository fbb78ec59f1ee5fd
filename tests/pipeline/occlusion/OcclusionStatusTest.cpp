/*
 * Checks the visibility history that OcclusionStatus keeps for a node, with one flag per status
 * object and path key. Find hands out a pointer to the flag, and the tests compare these pointers
 * to tell whether two lookups met the same record. The first test covers separation and reuse on
 * one thread, the second a race to create the records.
 */
#include <thread>

#include "pipeline/occlusion/OcclusionStatus.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
TEST(OcclusionStatus, FlagsPerStatusAndPathPersistAcrossPasses)
{
    Vyx::Objects::AutoPtr<TestNode> node = Vyx::Objects::MakeShared<TestNode>(0);
    Vyx::Objects::AutoPtr<TestNode> parent = Vyx::Objects::MakeShared<TestNode>(1);
    OcclusionStatus a, b;
    // The same node reached through its parent and reached directly: two chains, so two keys and
    // two separate flags.
    ARenderNode* chain1[] = {parent, node};
    ARenderNode* chain2[] = {node};
    const uint64_t path1 = OcclusionStatus::PathKey(chain1, 2);
    const uint64_t path2 = OcclusionStatus::PathKey(chain2, 1);

    bool* fa = nullptr;
    bool* fb = nullptr;
    bool* fa2 = nullptr;
    EXPECT_TRUE(a.Find(fa, node, path1));
    EXPECT_TRUE(a.IsVisible(fa)) << "a new flag reads visible";
    b.Find(fb, node, path1);
    a.Find(fa2, node, path2);
    EXPECT_NE(fa, fb);
    EXPECT_NE(fa, fa2);
    // The result tells whether the value changed: true for visible to hidden, false when hidden is
    // set again.
    EXPECT_TRUE(a.SetVisible(fa, false));
    EXPECT_FALSE(a.SetVisible(fa, false)) << "unchanged";
    EXPECT_FALSE(a.IsVisible(node, path1));
    EXPECT_TRUE(b.IsVisible(node, path1));
    OcclusionStatus copy(a);
    EXPECT_TRUE(copy.IsVisible(node, path1)) << "a copy is another history";

    // The same path in later passes finds the same record: the history does
    // not grow pass after pass.
    const int records = OcclusionStatus::RecordCount(node);
    for (int pass = 0; pass < 100; ++pass)
    {
        bool* again = nullptr;
        a.Find(again, node, OcclusionStatus::PathKey(chain1, 2));
        ASSERT_EQ(again, fa);
    }
    EXPECT_EQ(OcclusionStatus::RecordCount(node), records);
    node = nullptr;
    parent = nullptr;
}

TEST(OcclusionStatus, ConcurrentFirstLookupsShareOneRecordPerKey)
{
    Vyx::Objects::AutoPtr<TestNode> node = Vyx::Objects::MakeShared<TestNode>(0);
    OcclusionStatus status;
    // Sized up front so each thread writes to its own 16 slots without a lock or a reallocation;
    // thread 2 with k 3 writes slot 35.
    std::vector<bool*> found(8 * 16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                // All threads ask for the same keys, 1 to 16, in the same order, so first lookups
                // of a key are likely to collide.
                for (int k = 0; k < 16; ++k)
                    status.Find(found[size_t(t * 16 + k)], node, uint64_t(k + 1));
            });
    for (std::thread& t : threads)
        t.join();
    for (int t = 1; t < 8; ++t)
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(found[size_t(t * 16 + k)], found[size_t(k)]);
    // 128 lookups must leave 16 records, one per key.
    EXPECT_EQ(OcclusionStatus::RecordCount(node), 16);
    node = nullptr;
}
} // namespace PipelineTests
