#include "hiddenline/intersection/KeptWorldVertices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "MeshFixtures.h"
#include "SegmentChecks.h"
#include "hiddenline/intersection/IERenderNode.h"
#include "hiddenline/intersection/IntersectPair.h"
#include "hiddenline/intersection/OccurrenceData.h"
#include "hiddenline/intersection/TriangleBVH.h"
#include "hiddenline/intersection/WorldVertices.h"
#include "hiddenline/intersection/WorldVerticesCache.h"
#include "platform/devices/meshes/SimpleMesh.h"

using namespace Vyx;
using namespace Vyx::Graphics::IntersectionEdges;
using namespace IntersectionFixtures;
using OccurrenceData = OccurrenceNode::OccurrenceData;
using TriangleBVH = OccurrenceNode::WorldVertices::TriangleBVH;

namespace
{
// Two overlapping spheres (each with a tree) and an optional item matrix on
// the first; every computation mirrors them in new occurrence records, as a
// traversal does.
struct Scene
{
    Objects::AutoPtr<Devices::IRenderGeom> a = MakeSphere(0, 0, 0, 1, 16, 24);
    Objects::AutoPtr<Devices::IRenderGeom> b = MakeSphere(0.8f, 0.1f, 0, 0.7f, 12, 20);
    Objects::AutoPtr<Objects::SharedMatrix> move = Objects::MakeShared<Objects::SharedMatrix>();

    struct Result
    {
        std::vector<float> segments; // as the result node holds them
        uint64_t treesBuilt = 0;
    };

    Result Compute(KeptWorldVertices* kept, bool parallel = false)
    {
        OccurrenceNode na, nb;
        OccurrenceData da, db;
        AddMesh(da, a, move.Get());
        AddMesh(db, b);
        na.mBox = Objects::SBox3(vec3<double>{-2, -2, -2}, vec3<double>{2, 2, 2});
        nb.mBox = Objects::SBox3(vec3<double>{0.1, -0.6, -0.7}, vec3<double>{1.5, 0.8, 0.7});
        na.mData = &da;
        nb.mData = &db;
        ListOfOccurrencePairs pairs{{&na, &nb, nullptr}, {&nb, &nb, nullptr}};
        const uint64_t before = TriangleBVH::BuiltCount();
        {
            WorldVerticesCache cache(&pairs, WorldVerticesCache::kDefaultBudget, kept);
            IntersectPair::Run(cache, pairs, parallel);
            cache.KeepAll();
            EXPECT_EQ(cache.BytesInUse(), 0u);
            EXPECT_EQ(da.mWorldVertices, nullptr);
            EXPECT_EQ(db.mWorldVertices, nullptr);
        }
        Result r{SegmentsOf(pairs[0].mResult), TriangleBVH::BuiltCount() - before};
        for (OccurrencePair& p : pairs)
            if (p.mResult)
                p.mResult->ReleaseRef();
        return r;
    }

    // Moves every vertex of the second sphere along x through a write map.
    void ShiftB(float dx)
    {
        auto* mesh = static_cast<Devices::SimpleMesh*>(b->GetInterface(Devices::SimpleMesh::InterfaceID()));
        Devices::AVertexBuffer* vb = mesh->VertexBuffer();
        auto* p = static_cast<float*>(vb->Map(0, 3));
        for (int v = 0; v < vb->VertexCount(); ++v)
            p[3 * v] += dx;
        vb->UnMap();
    }
};
} // namespace

TEST(KeptWorldVertices, UnchangedMeshesKeepTheirTreesAndGiveTheSameSegments)
{
    Scene scene;
    KeptWorldVertices kept;
    const Scene::Result first = scene.Compute(&kept);
    ASSERT_FALSE(first.segments.empty());
    EXPECT_EQ(first.treesBuilt, 2u);
    EXPECT_EQ(kept.KeptCount(), 2u);
    for (const bool parallel : {false, true})
    {
        const Scene::Result again = scene.Compute(&kept, parallel);
        EXPECT_EQ(again.treesBuilt, 0u) << parallel;
        EXPECT_EQ(again.segments, first.segments) << parallel; // bit for bit, in the same order
        EXPECT_EQ(kept.KeptCount(), 2u);
    }
    // Without a store every computation builds both trees.
    const Scene::Result plain = scene.Compute(nullptr);
    EXPECT_EQ(plain.treesBuilt, 2u);
    EXPECT_EQ(plain.segments, first.segments);
}

TEST(KeptWorldVertices, ChangedVerticesOrMatrixRebuildOnlyTheirOccurrence)
{
    Scene scene;
    KeptWorldVertices kept;
    const Scene::Result first = scene.Compute(&kept);
    scene.ShiftB(0.25f);
    const Scene::Result moved = scene.Compute(&kept);
    EXPECT_EQ(moved.treesBuilt, 1u);
    // The new cut, as a computation from scratch finds it.
    const Scene::Result fresh = scene.Compute(nullptr);
    EXPECT_EQ(moved.segments, fresh.segments);
    EXPECT_NE(Sorted(moved.segments), Sorted(first.segments));
    EXPECT_EQ(scene.Compute(&kept).treesBuilt, 0u);

    // The same matrix object with new values: the first sphere is rebuilt.
    scene.move->Matrix()(3, 1) = 0.2f;
    const Scene::Result turned = scene.Compute(&kept);
    EXPECT_EQ(turned.treesBuilt, 1u);
    EXPECT_EQ(turned.segments, scene.Compute(nullptr).segments);
    EXPECT_NE(Sorted(turned.segments), Sorted(moved.segments));
}

TEST(KeptWorldVertices, EntriesAComputationDoesNotUseAreFreedWithTheirMeshReferences)
{
    KeptWorldVertices kept;
    {
        Scene scene;
        scene.Compute(&kept);
        const int held = scene.b->RefCount();
        EXPECT_EQ(kept.KeptCount(), 2u);

        // A computation over other occurrences frees both entries and their
        // references to the meshes.
        OccurrenceNode n;
        OccurrenceData d;
        AddMesh(d, MakeSphere(5, 0, 0, 1, 16, 24));
        n.mBox = Objects::SBox3(vec3<double>{4, -1, -1}, vec3<double>{6, 1, 1});
        n.mData = &d;
        ListOfOccurrencePairs pairs{{&n, &n, nullptr}};
        WorldVerticesCache cache(&pairs, WorldVerticesCache::kDefaultBudget, &kept);
        IntersectPair::Run(cache, pairs, false);
        cache.KeepAll();
        if (pairs[0].mResult)
            pairs[0].mResult->ReleaseRef();
        EXPECT_EQ(kept.KeptCount(), 1u);
        EXPECT_LT(scene.b->RefCount(), held);
    }
    // The store still frees its last entry (a leak shows under the
    // sanitizers).
}

TEST(KeptWorldVertices, AKeptEntryCountsAgainstTheBudget)
{
    Scene scene;
    KeptWorldVertices kept;
    const Scene::Result first = scene.Compute(&kept);
    // A budget smaller than one entry: taken-over entries are charged, the
    // one not in use is evicted (and rebuilt when needed), and the segments
    // stay the same.
    OccurrenceNode na, nb;
    OccurrenceData da, db;
    AddMesh(da, scene.a, scene.move.Get());
    AddMesh(db, scene.b);
    na.mBox = Objects::SBox3(vec3<double>{-2, -2, -2}, vec3<double>{2, 2, 2});
    nb.mBox = Objects::SBox3(vec3<double>{0.1, -0.6, -0.7}, vec3<double>{1.5, 0.8, 0.7});
    na.mData = &da;
    nb.mData = &db;
    ListOfOccurrencePairs pairs{{&na, &nb, nullptr}, {&nb, &nb, nullptr}};
    WorldVerticesCache cache(&pairs, 64, &kept);
    IntersectPair::Run(cache, pairs, false);
    cache.KeepAll();
    EXPECT_EQ(cache.BytesInUse(), 0u);
    EXPECT_EQ(SegmentsOf(pairs[0].mResult), first.segments);
    for (OccurrencePair& p : pairs)
        if (p.mResult)
            p.mResult->ReleaseRef();
    EXPECT_GE(kept.KeptCount(), 1u);
}

TEST(KeptWorldVertices, EachOfManyOccurrencesFindsItsOwnEntry)
{
    // One sphere under 24 matrices, the last two equal; every occurrence is
    // its own self pair. A repeated computation takes every entry over, with
    // a zero of the other sign in one matrix (equal values, so the same
    // source), and a moved matrix rebuilds only its occurrence.
    Objects::AutoPtr<Devices::IRenderGeom> sphere = MakeSphere(0, 0, 0, 1, 16, 24);
    constexpr int kCount = 24;
    std::vector<Objects::AutoPtr<Objects::SharedMatrix>> matrices;
    for (int k = 0; k < kCount; ++k)
    {
        matrices.push_back(Objects::MakeShared<Objects::SharedMatrix>());
        matrices.back()->Matrix()(3, 0) = 3.0f * static_cast<float>(std::min(k, kCount - 2));
        matrices.back()->Matrix()(3, 1) = -0.0f;
    }
    KeptWorldVertices kept;
    const auto compute = [&]
    {
        std::vector<OccurrenceNode> nodes(kCount);
        std::vector<OccurrenceData> data(kCount);
        ListOfOccurrencePairs pairs;
        for (int k = 0; k < kCount; ++k)
        {
            AddMesh(data[size_t(k)], sphere, matrices[size_t(k)].Get());
            const double x = 3.0 * std::min(k, kCount - 2);
            nodes[size_t(k)].mBox = Objects::SBox3(vec3<double>{x - 1, -1, -1}, vec3<double>{x + 1, 1, 1});
            nodes[size_t(k)].mData = &data[size_t(k)];
            pairs.push_back({&nodes[size_t(k)], &nodes[size_t(k)], nullptr});
        }
        const uint64_t before = TriangleBVH::BuiltCount();
        WorldVerticesCache cache(&pairs, WorldVerticesCache::kDefaultBudget, &kept);
        IntersectPair::Run(cache, pairs, false);
        cache.KeepAll();
        for (OccurrencePair& p : pairs)
            if (p.mResult)
                p.mResult->ReleaseRef();
        return TriangleBVH::BuiltCount() - before;
    };
    EXPECT_EQ(compute(), uint64_t(kCount));
    EXPECT_EQ(kept.KeptCount(), size_t(kCount));
    matrices[5]->Matrix()(3, 1) = 0.0f;
    EXPECT_EQ(compute(), 0u);
    matrices[7]->Matrix()(3, 2) = 0.5f;
    EXPECT_EQ(compute(), 1u);
    EXPECT_EQ(kept.KeptCount(), size_t(kCount));
}
