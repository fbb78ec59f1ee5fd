/*
 * Tests hit records and the lists that collect them, then meshes with several levels of detail.
 * Records are made by a list, filled in by the caller and then offered to a list, which may keep
 * all of them or only the nearest, also when several threads add at once. The last test draws one
 * item at two levels and reads the device's log to see which mesh was used.
 */
#include <thread>

#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(IntersectionListTest, ParallelAddsKeepEveryRecordOrOnlyTheNearest)
{
    // The lists are shared by all the workers with no lock in the test, so any locking has to
    // happen inside the lists.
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
                    // One record gets a distance below all the others, which are at least 0.0005 +
                    // 1 / 2000 = 0.001, so the winner is known however the threads interleave.
                    n->Distance(t == 5 && i == 77 ? 0.0001f : d);
                    // On false the list has not taken the record, so it still belongs to the
                    // caller and has to be deleted here.
                    if (!nearest.AddIfShortestDistance(n, true))
                        delete n;
                }
            });
    // The counts below are only meaningful once every worker has finished.
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(all.Count(), threads * perThread);
    ASSERT_EQ(nearest.Count(), 1);
    EXPECT_FLOAT_EQ(nearest.FirstDistance(), 0.0001f);
    float limit = 1.001f;
    // The limit is both input and output: it is lowered to the nearest distance, and an empty list
    // leaves it unchanged.
    EXPECT_TRUE(nearest.TryGetMinimumDistance(limit, true));
    EXPECT_FLOAT_EQ(limit, 0.0001f);
    EXPECT_EQ(nearest[0]->SelectionLevel(), eLevelFace);
    EXPECT_EQ(nearest[0]->HitType(), eHitFacet);

    IIntersectionList empty;
    limit = 1.001f;
    EXPECT_FALSE(empty.TryGetMinimumDistance(limit));
    EXPECT_FLOAT_EQ(limit, 1.001f);

    // A temporary list holds the same records.
    IIntersectionList copy(all);
    EXPECT_EQ(copy.Count(), all.Count());
    EXPECT_EQ(copy[3], all[3]);
    // The copy shares the records instead of duplicating them, so each list accounts for one
    // reference.
    EXPECT_EQ(all[3]->RefCount(), 2);
}

TEST(IntersectionListTest, RecordsHoldTheirItemAndAskTheHitCallback)
{
    IIntersectionList list;
    Vyx::Objects::AutoPtr<IIntersection> r = list.NewItemIntersection();
    RenderItem* item = new RenderItem();
    r->HitItem(item);
    EXPECT_EQ(item->RefCount(), 1);
    r->AddHitType(eHitVertex);
    // A record made for an item starts with eHitItem, and AddHitType adds to the flags instead of
    // replacing them.
    EXPECT_EQ(r->HitType(), eHitItem | eHitVertex);
    EXPECT_NE(r->GetInterface(ItemIntersection::InterfaceID()), nullptr);
    EXPECT_NE(r->GetInterface(IIntersection::InterfaceID()), nullptr);
    // A record answers for its own type and its base, but gives null for a sibling type.
    EXPECT_EQ(r->GetInterface(EdgeIntersection::InterfaceID()), nullptr);

    SelectionContext sc;
    // With no callback set, the hit is accepted.
    EXPECT_TRUE(r->CheckOnHitCB(sc));
    int calls = 0;
    sc.userData = &calls;
    sc.callback = [](SelectionCBData& d)
    {
        ++*static_cast<int*>(d.userData);
        // The record does hold an item, so this returns false, and CheckOnHitCB must pass that
        // refusal on.
        return d.record->HitItem() == nullptr;
    };
    EXPECT_FALSE(r->CheckOnHitCB(sc));
    EXPECT_EQ(calls, 1);
    sc.options = 1;
    EXPECT_TRUE(sc.ClosestHitOnly());
    r = nullptr; // releases the item too
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST(LODMeshTest, LevelsAreOrderedAndTheContextsLevelChoosesTheMeshDrawn)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<LODMesh> lods = Vyx::Objects::MakeShared<LODMesh>();
    IRenderGeom* fine = MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST,
                                 {0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 2, 2, 3, 2, 2, 2, 3, 2});
    IRenderGeom* coarse = MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    // The finer mesh is added first on purpose: index 0 must still be the lowest level, 0.5.
    ASSERT_TRUE(lods->AddMesh(2.0f, fine));
    ASSERT_TRUE(lods->AddMesh(0.5f, coarse));
    EXPECT_EQ(lods->MeshCount(), 2);
    EXPECT_FLOAT_EQ(lods->IndexToLOD(0), 0.5f);
    EXPECT_EQ(lods->BestMesh(), fine);
    // A level of 1.0 lies between 0.5 and 2.0 and gets the lower one. Requests beyond either end
    // get the mesh at that end.
    EXPECT_EQ(lods->MeshByLOD(1.0f), coarse);
    EXPECT_EQ(lods->MeshByLOD(5.0f), fine);
    EXPECT_EQ(lods->MeshByLOD(0.1f), coarse);
    // Only the fine mesh reaches x = 3, so the box has to cover more than the coarse level.
    EXPECT_FLOAT_EQ(lods->ModelBox().mMax.x, 3.0f);

    ADrawContext dc(device);
    Vyx::Objects::AutoPtr<RenderItem> item =
        Vyx::Objects::MakeShared<RenderItem>(Solid(*device, 1, 1, 1), lods);
    dc.CurrentLOD(0.7f);
    item->Draw(dc);
    dc.CurrentLOD(3.0f);
    item->Draw(dc);
    std::vector<std::string> draws;
    // The log may hold other calls as well, so only lines that begin with DrawMesh are kept.
    for (const std::string& line : device->Log())
        if (line.rfind("DrawMesh", 0) == 0)
            draws.push_back(line);
    // The second number tells the meshes apart: level 0.7 draws the coarse one with 3 vertices,
    // level 3.0 the fine one with 6.
    EXPECT_EQ(draws, (std::vector<std::string>{"DrawMesh 4 3 0", "DrawMesh 4 6 0"}));

    Vyx::Objects::AutoPtr<LODMesh> copy = lods->Clone();
    // Removing the level after cloning shows that the two objects do not share their list of
    // levels, though they share the meshes.
    EXPECT_TRUE(lods->RemoveMesh(2.0f));
    EXPECT_EQ(copy->BestMesh(), fine) << "a clone keeps its own levels";
    copy = nullptr;
    item = nullptr;
    lods = nullptr;
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
