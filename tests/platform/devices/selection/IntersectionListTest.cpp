/*
 * Feeds two intersection lists from eight threads at once, one keeping each record and one keeping
 * the nearest, and reads them after the threads have joined. It then checks the minimum query on
 * filled, empty, copied and cleared lists, where a copy shares its records by reference count. A
 * second test covers a single record: its hold on the item, its hit flags, its interfaces and the
 * callback that may refuse the hit.
 */
#include <thread>
#include <vector>

#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(IntersectionListTest, ParallelAddsKeepEveryRecordOrOnlyTheNearest)
{
    IIntersectionList all, nearest;
    const int threads = 8, perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                for (int i = 0; i < perThread; ++i)
                {
                    // Distances 0.0005 .. 0.9, the smallest made by thread 5.
                    const float d = 0.0005f + static_cast<float>((t * 7919 + i * 104729) % 1799 +
                                                                 (t == 5 && i == 77 ? 0 : 1)) /
                                                  2000.0f;
                    IIntersection* a = all.NewItemIntersection();
                    a->Distance(d);
                    all.Add(a);
                    IIntersection* n = nearest.NewFacetIntersection();
                    // Each d is at least 0.0005, so the 0.0001 from thread 5 at i = 77 is the one
                    // smallest distance, whatever order the threads run in.
                    n->Distance(t == 5 && i == 77 ? 0.0001f : d);
                    // An accepted record belongs to the list from here on. A refused one was taken
                    // by nobody, so the caller must delete it or it leaks.
                    if (!nearest.AddIfShortestDistance(n, true))
                        delete n;
                }
            });
    // The lists are read only after each worker has ended, so the counts below are final: 8 * 200
    // = 1600 records in the full list.
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(all.Count(), threads * perThread);
    ASSERT_EQ(nearest.Count(), 1);
    EXPECT_FLOAT_EQ(nearest.FirstDistance(), 0.0001f);
    float limit = 1.001f;
    EXPECT_TRUE(nearest.TryGetMinimumDistance(limit, true));
    EXPECT_FLOAT_EQ(limit, 0.0001f);
    EXPECT_EQ(nearest[0]->SelectionLevel(), eLevelFace);
    EXPECT_EQ(nearest[0]->HitType(), eHitFacet);

    IIntersectionList empty;
    // An empty list must answer false and leave the limit as it came in.
    limit = 1.001f;
    EXPECT_FALSE(empty.TryGetMinimumDistance(limit));
    EXPECT_FLOAT_EQ(limit, 1.001f);

    // A temporary list holds the same records.
    IIntersectionList copy(all);
    EXPECT_EQ(copy.Count(), all.Count());
    EXPECT_EQ(copy[3], all[3]);
    // One reference comes from each list, which shows that the copy shares the records and does
    // not clone them.
    EXPECT_EQ(all[3]->RefCount(), 2);
    // The copy answers for its records; cleared, for none.
    float least = 0.0f;
    // The value goes in as 0, below each stored distance, and the call must still succeed. Without
    // the second argument the incoming value is therefore no upper bound.
    ASSERT_TRUE(all.TryGetMinimumDistance(least));
    EXPECT_TRUE(copy.TryGetMinimumDistance(limit));
    EXPECT_EQ(limit, least);
    copy.Clear();
    EXPECT_FALSE(copy.TryGetMinimumDistance(limit));
}

TEST(IntersectionListTest, RecordsHoldTheirItemAndAskTheHitCallback)
{
    IIntersectionList list;
    Vyx::Objects::AutoPtr<IIntersection> r = list.NewItemIntersection();
    // The new item has no owner in the test. The record takes the first reference, hence the count
    // of 1, and dropping the record at the end frees the item.
    RenderItem* item = new RenderItem();
    r->HitItem(item);
    EXPECT_EQ(item->RefCount(), 1);
    r->AddHitType(eHitVertex);
    // An item record starts with the item flag, and adding a hit type joins the new bit to it
    // instead of replacing it.
    EXPECT_EQ(r->HitType(), eHitItem | eHitVertex);
    EXPECT_NE(r->GetInterface(ItemIntersection::InterfaceID()), nullptr);
    EXPECT_NE(r->GetInterface(IIntersection::InterfaceID()), nullptr);
    EXPECT_EQ(r->GetInterface(EdgeIntersection::InterfaceID()), nullptr);

    SelectionContext sc;
    // With no callback set, the check accepts the hit.
    EXPECT_TRUE(r->CheckOnHitCB(sc));
    int calls = 0;
    sc.userData = &calls;
    // The lambda captures nothing, so the counter reaches it through the user data pointer. The
    // record has an item, so the lambda returns false, and that refusal must come back out of the
    // check.
    sc.callback = [](SelectionCBData& d)
    {
        ++*static_cast<int*>(d.userData);
        return d.record->HitItem() == nullptr;
    };
    EXPECT_FALSE(r->CheckOnHitCB(sc));
    EXPECT_EQ(calls, 1);
    sc.options = 1;
    EXPECT_TRUE(sc.ClosestHitOnly());
    r = nullptr; // releases the item too
}

} // namespace DeviceTests
