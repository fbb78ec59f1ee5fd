/*
 * Checks how the cache builds, charges and frees the world-space triangles of an occurrence.
 * AcquireWorldVertices fills data.mWorldVertices and puts the entry in use, ReleaseWorldVertices
 * ends that use but leaves the entry in place, and eviction later frees it and sets the
 * occurrence's pointer back to null. Because the cache writes into the occurrence, the tests
 * declare the OccurrenceData before the cache, so the cache is destroyed first.
 */
#include "hiddenline/intersection/WorldVerticesCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <mutex>
#include <thread>

#include "MeshFixtures.h"
#include "hiddenline/intersection/TriangleBVH.h"
#include "hiddenline/intersection/WorldVertices.h"

using namespace Vyx;
using namespace Vyx::Graphics::IntersectionEdges;
using namespace IntersectionFixtures;
using OccurrenceData = OccurrenceNode::OccurrenceData;

TEST(WorldVerticesCache, IndexedCubeIsStoredIndexedAndMoved)
{
    OccurrenceData data;
    Objects::AutoPtr<Objects::SharedMatrix> move = Objects::MakeShared<Objects::SharedMatrix>();
    move->Matrix()(3, 0) = 10.0f; // translation row
    AddMesh(data, MakeCube(0, 0, 0, 1), move.Get());
    WorldVerticesCache cache;
    ASSERT_TRUE(cache.AcquireWorldVertices(data, 1e-6f));
    const auto* wv = data.mWorldVertices;
    ASSERT_NE(wv, nullptr);
    // 36 corners × 12 bytes is more than (36 + 24) × 4: indexed.
    EXPECT_EQ(wv->mVertexCount, 8);
    EXPECT_EQ(wv->mIndexCount, 36);
    EXPECT_EQ(wv->TriangleCount(), 12);
    EXPECT_EQ(wv->mTree, nullptr);
    // The corner has x = -1 in the mesh and the matrix moves it to -1 + 10 = 9, so positions are
    // stored after the transform.
    EXPECT_FLOAT_EQ(wv->Position(0)[0], 9.0f);
    // Three floats for each of 8 vertices plus 36 indices, 4 bytes apiece: (24 + 36) × 4 = 240
    // bytes.
    EXPECT_EQ(cache.BytesInUse(), (3u * 8u + 36u) * 4u);
    cache.ReleaseWorldVertices(data);
    // Comes after the release, once the entry is out of use. It also clears the occurrence's
    // pointer, so no address of a freed entry stays behind.
    cache.EvictAll();
    EXPECT_EQ(cache.BytesInUse(), 0u);
    EXPECT_EQ(data.mWorldVertices, nullptr);
}

// An unusable mesh still gets an entry: the answer is false, but mWorldVertices is set, holds no
// positions and costs nothing. Code using it must look at the answer or the triangle count, not at
// the pointer alone.
TEST(WorldVerticesCache, BadMeshesGiveNoTriangles)
{
    struct Case
    {
        const char* name;
        Objects::AutoPtr<Devices::IRenderGeom> mesh;
    } cases[] = {
        {"index beyond the vertices", MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 7})},
        {"empty", MakeMesh({})},
        {"fewer than three corners", MakeMesh({0, 0, 0, 1, 0, 0})},
    };
    for (Case& c : cases)
    {
        OccurrenceData data;
        AddMesh(data, c.mesh);
        WorldVerticesCache cache;
        EXPECT_FALSE(cache.AcquireWorldVertices(data, 1e-6f)) << c.name;
        ASSERT_NE(data.mWorldVertices, nullptr);
        EXPECT_EQ(data.mWorldVertices->mPositions, nullptr) << c.name;
        EXPECT_EQ(data.mWorldVertices->TriangleCount(), 0) << c.name;
        EXPECT_EQ(cache.BytesInUse(), 0u) << c.name;
        cache.ReleaseWorldVertices(data);
    }
    // A position that is not a number takes out its triangle, not the build.
    OccurrenceData data;
    // Vertex 1 has the NAN, so triangle 0, 1, 2 goes and 0, 2, 3 stays.
    AddMesh(data, MakeMesh({0, 0, 0, NAN, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 2, 0, 2, 3}));
    WorldVerticesCache cache;
    EXPECT_TRUE(cache.AcquireWorldVertices(data, 1e-6f));
    EXPECT_EQ(data.mWorldVertices->TriangleCount(), 1);
    EXPECT_EQ(cache.BytesInUse(), data.mWorldVertices->ChargedSize());
    cache.ReleaseWorldVertices(data);
    cache.EvictAll();
    EXPECT_EQ(cache.BytesInUse(), 0u);
}

TEST(WorldVerticesCache, StripAloneStaysAStripAndBesideAnotherMeshBecomesAList)
{
    const std::vector<float> strip = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0};
    OccurrenceData alone, mixed;
    AddMesh(alone, MakeMesh(strip, {}, Objects::EPRIMITIVE_TRIANGLESTRIP));
    AddMesh(mixed, MakeMesh(strip, {}, Objects::EPRIMITIVE_TRIANGLESTRIP));
    // This separate triangle cannot continue the strip, so the strip is unrolled: its 5 - 2 = 3
    // triangles and this one make 4.
    AddMesh(mixed, MakeMesh({5, 5, 5, 6, 5, 5, 5, 6, 5}));
    WorldVerticesCache cache;
    ASSERT_TRUE(cache.AcquireWorldVertices(alone, 1e-6f));
    ASSERT_TRUE(cache.AcquireWorldVertices(mixed, 1e-6f));
    EXPECT_TRUE(alone.mWorldVertices->mStrip);
    EXPECT_EQ(alone.mWorldVertices->mVertexCount, 5);
    EXPECT_EQ(alone.mWorldVertices->TriangleCount(), 3);
    const auto* wv = mixed.mWorldVertices;
    EXPECT_FALSE(wv->mStrip);
    ASSERT_EQ(wv->TriangleCount(), 4);
    // Strip triangle 1 (positions 1, 3, 2) keeps the winding of triangle 0.
    uint32_t c[3];
    wv->TriangleCorners(1, c);
    // Corner 1 is strip position 3, at (1, 1, 0). Without the swap it would be position 2, at (0,
    // 1, 0), and the x check would fail.
    EXPECT_FLOAT_EQ(wv->Position(c[1])[0], 1.0f);
    EXPECT_FLOAT_EQ(wv->Position(c[1])[1], 1.0f);
    cache.ReleaseWorldVertices(alone);
    cache.ReleaseWorldVertices(mixed);
}

TEST(WorldVerticesCache, EvictionFreesLeastRecentlyUsedEntriesNotInUse)
{
    // Each cube costs 240 bytes; a budget of 500 holds two.
    OccurrenceData a, b, c;
    AddMesh(a, MakeCube(0, 0, 0, 1));
    AddMesh(b, MakeCube(5, 0, 0, 1));
    AddMesh(c, MakeCube(9, 0, 0, 1));
    WorldVerticesCache cache(nullptr, 500);
    ASSERT_TRUE(cache.AcquireWorldVertices(a, 1e-6f)); // a stays in use
    ASSERT_TRUE(cache.AcquireWorldVertices(b, 1e-6f));
    cache.ReleaseWorldVertices(b);
    // A third cube brings the total to 720 bytes, above 500. Entry a is older but in use, so b is
    // the one that goes and 480 bytes remain.
    ASSERT_TRUE(cache.AcquireWorldVertices(c, 1e-6f));
    EXPECT_NE(a.mWorldVertices, nullptr); // in use, oldest, kept
    EXPECT_EQ(b.mWorldVertices, nullptr); // not in use: freed
    EXPECT_NE(c.mWorldVertices, nullptr);
    EXPECT_EQ(cache.BytesInUse(), 480u);
    // Over budget while all are in use is no failure.
    ASSERT_TRUE(cache.AcquireWorldVertices(b, 1e-6f));
    // b is built anew and there is nothing idle to evict, so the total rises to 3 × 240 = 720.
    EXPECT_EQ(cache.BytesInUse(), 720u);
    for (OccurrenceData* d : {&a, &b, &c})
        cache.ReleaseWorldVertices(*d);
    cache.EvictAll();
    EXPECT_EQ(cache.BytesInUse(), 0u);
    EXPECT_EQ(cache.Head(), nullptr);
}

TEST(WorldVerticesCache, LargeExpandedOccurrenceIsWeldedAndChargedForItsIndices)
{
    // 60 separate triangles sharing corner positions, stored expanded: the
    // weld adds an index array and its bytes are charged and freed again.
    std::vector<float> p;
    // Triangle t has corners (t, 0), (t + 1, 0) and (t, 1), so its second corner coincides with
    // the first corner of triangle t + 1.
    for (int t = 0; t < 60; ++t)
        for (float q : {float(t), 0.f, 0.f, float(t + 1), 0.f, 0.f, float(t), 1.f, 0.f})
            p.push_back(q);
    OccurrenceData data;
    AddMesh(data, MakeMesh(p));
    WorldVerticesCache cache;
    ASSERT_TRUE(cache.AcquireWorldVertices(data, 1e-4f));
    const auto* wv = data.mWorldVertices;
    EXPECT_NE(wv->mTree, nullptr);
    // One index for each of the 60 × 3 corners, which adds 720 bytes to the charge.
    EXPECT_EQ(wv->mIndexCount, 180);
    EXPECT_EQ(cache.BytesInUse(), wv->ChargedSize());
    cache.ReleaseWorldVertices(data);
    cache.EvictAll();
    EXPECT_EQ(cache.BytesInUse(), 0u);
}

// A second thread is needed because a thread may not try a std::mutex it already holds. Two
// promises fix the order: locked says that the lock is taken, done tells the builder to let go.
TEST(WorldVerticesCache, ATryDoesNotWaitForAnotherTasksBuild)
{
    OccurrenceData data;
    AddMesh(data, MakeCube(0, 0, 0, 1));
    WorldVerticesCache cache;
    // The entry exists and another task holds its lock, as while it builds.
    data.mWorldVertices = WorldVerticesCache::CreateEntry(data);
    std::mutex& lock = data.mWorldVertices->mLock;
    std::promise<void> locked, done;
    std::thread builder(
        [&]
        {
            std::lock_guard<std::mutex> guard(lock);
            locked.set_value();
            done.get_future().wait();
        });
    locked.get_future().wait();
    // EXPECT and not ASSERT: an early return here would destroy a joinable std::thread, which ends
    // the program.
    EXPECT_EQ(cache.TryAcquireWorldVertices(data, 1e-6f), WorldVerticesCache::EAcquired::eBusy);
    EXPECT_EQ(data.mUseCount, 0) << "nothing is held after a busy answer";
    done.set_value();
    // After the join the guard has surely released the lock; without it the next try could still
    // answer eBusy.
    builder.join();
    EXPECT_EQ(cache.TryAcquireWorldVertices(data, 1e-6f), WorldVerticesCache::EAcquired::eHeld);
    EXPECT_EQ(data.mWorldVertices->TriangleCount(), 12);
    cache.ReleaseWorldVertices(data);
    EXPECT_EQ(data.mUseCount, 0);
    // The entry was made by hand, outside the cache's list.
    delete data.mWorldVertices;
    data.mWorldVertices = nullptr;
}
