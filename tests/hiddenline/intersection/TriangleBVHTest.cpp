#include "hiddenline/intersection/TriangleBVH.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <vector>

#include "hiddenline/intersection/IntersectionContext.h"
#include "tests/core/RefusedAllocations.h"

using namespace Vyx::Graphics::IntersectionEdges;
using WorldVertices = OccurrenceNode::WorldVertices;
using BVH = WorldVertices::TriangleBVH;

namespace
{
// An expanded soup of n random small triangles in a cube of the given edge.
void MakeSoup(WorldVertices& wv, int n, unsigned seed, float edge, float size)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> at(0.0f, edge), off(-size, size);
    wv.mVertexCount = 3 * n;
    wv.mPositions = std::make_unique<float[]>(static_cast<size_t>(9 * n));
    for (int t = 0; t < n; ++t)
    {
        const float c[3] = {at(rng), at(rng), at(rng)};
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                wv.mPositions[static_cast<size_t>(9 * t + 3 * k + a)] = c[a] + off(rng);
    }
}

using Segment = std::array<float, 6>;

std::vector<Segment> Segments(const std::vector<float>& sink)
{
    std::vector<Segment> out;
    for (size_t i = 0; i + 6 <= sink.size(); i += 6)
    {
        Segment s;
        std::copy(sink.begin() + static_cast<long>(i), sink.begin() + static_cast<long>(i) + 6, s.begin());
        // Direction-independent so that both searches compare equal.
        if (std::lexicographical_compare(s.begin() + 3, s.end(), s.begin(), s.begin() + 3))
            std::rotate(s.begin(), s.begin() + 3, s.end());
        out.push_back(s);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void ExpectSameSegments(std::vector<Segment> a, std::vector<Segment> b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(a[i][static_cast<size_t>(k)], b[i][static_cast<size_t>(k)], 1e-4f);
}

// Collects every triangle pointer of a subtree and checks the node rules.
void Walk(const BVH::Node& node, std::multiset<const BVH::Triangle*>& seen)
{
    for (const BVH::Triangle* t : node.mOwn)
    {
        seen.insert(t);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(t->mBox[k], node.mBounds[k]);
            EXPECT_LE(t->mBox[k + 3], node.mBounds[k + 3]);
        }
        if (node.mLower)
        {
            // Kept triangles straddle the split and are not small against
            // the node: small ones are placed by their midpoints.
            const int a = node.Axis();
            EXPECT_TRUE(t->mBox[a] <= node.mSplit && t->mBox[a + 3] >= node.mSplit);
            EXPECT_GE(t->mBox[a + 3] - t->mBox[a], (node.mBounds[a + 3] - node.mBounds[a]) * 0.3f);
        }
    }
    EXPECT_TRUE(node.mFlags & BVH::Node::kBoundsValid || node.mOwn.empty());
    EXPECT_EQ(node.mLower == nullptr, node.mUpper == nullptr);
    if (node.mLower)
    {
        Walk(*node.mLower, seen);
        Walk(*node.mUpper, seen);
    }
}
} // namespace

TEST(TriangleBVH, EveryTriangleLivesInExactlyOneNode)
{
    for (int n : {11, 200, 3000}) // a leaf, the exact sweep, the binned sweep
    {
        WorldVertices wv;
        MakeSoup(wv, n, 7u + static_cast<unsigned>(n), 100.0f, 2.0f);
        const std::unique_ptr<BVH> made = BVH::Create(wv);
        ASSERT_NE(made, nullptr);
        const BVH& tree = *made;
        std::multiset<const BVH::Triangle*> seen;
        Walk(tree.Root(), seen);
        EXPECT_EQ(seen.size(), static_cast<size_t>(n));
        EXPECT_EQ(std::set<const BVH::Triangle*>(seen.begin(), seen.end()).size(), static_cast<size_t>(n));
        EXPECT_EQ(tree.Root().mLower != nullptr, n > 11) << n;
    }
}

TEST(TriangleBVH, OverlapCountsTouchingAndRejectsEmptyBoxes)
{
    const float a[6] = {0, 0, 0, 1, 1, 1};
    const float touching[6] = {1, 1, 1, 2, 2, 2};
    const float apart[6] = {1.5f, 0, 0, 2, 1, 1};
    const float empty[6] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    const float shift[3] = {-0.5f, 0, 0};
    EXPECT_TRUE(BVH::Overlap(a, touching, nullptr));
    EXPECT_FALSE(BVH::Overlap(a, apart, nullptr));
    EXPECT_TRUE(BVH::Overlap(a, apart, shift));
    EXPECT_FALSE(BVH::Overlap(a, empty, nullptr));
    EXPECT_FALSE(BVH::Overlap(empty, a, nullptr));
}

TEST(TriangleBVH, TreeSearchesGiveTheBruteForceSegments)
{
    // Two random soups dense enough to cross often: tree against tree, tree
    // against single triangles and the brute-force loop agree.
    WorldVertices a, b;
    MakeSoup(a, 1500, 1u, 20.0f, 1.5f);
    MakeSoup(b, 400, 2u, 20.0f, 1.5f);
    a.mTree = BVH::Create(a);
    b.mTree = BVH::Create(b);

    auto context = [&](std::vector<float>& sink) {
        IntersectionContext ctx;
        ctx.mPositionsA = a.mPositions.get();
        ctx.mPositionsB = b.mPositions.get();
        ctx.mSink = &sink;
        return ctx;
    };
    std::vector<float> brute, cross, queryA, queryB;
    IntersectionContext cb = context(brute);
    for (const BVH::Triangle& tb : b.mTree->Triangles())
        for (const BVH::Triangle& ta : a.mTree->Triangles())
            cb.Test(ta.mVertex, tb.mVertex);
    ASSERT_GT(brute.size(), 60u);

    IntersectionContext cc = context(cross);
    BVH::CrossTraverse(&a.mTree->Root(), &b.mTree->Root(), 1, cc);
    IntersectionContext qa = context(queryA);
    for (const BVH::Triangle& tb : b.mTree->Triangles())
        BVH::QueryTriangle(a.mTree->Root(), tb.mVertex, tb.mBox, false, qa);
    IntersectionContext qb = context(queryB);
    for (const BVH::Triangle& ta : a.mTree->Triangles())
        BVH::QueryTriangle(b.mTree->Root(), ta.mVertex, ta.mBox, true, qb);

    ExpectSameSegments(Segments(brute), Segments(cross));
    ExpectSameSegments(Segments(brute), Segments(queryA));
    ExpectSameSegments(Segments(brute), Segments(queryB));
}

TEST(TriangleBVH, OffsetShiftsTheSecondTreesBoxes)
{
    // B stored 10 units along x from where A's frame sees it: with the
    // offset the walk finds what brute force finds on the shifted copy.
    WorldVertices a, b, shifted;
    MakeSoup(a, 600, 3u, 15.0f, 1.5f);
    MakeSoup(b, 600, 4u, 15.0f, 1.5f);
    MakeSoup(shifted, 600, 4u, 15.0f, 1.5f);
    for (int v = 0; v < b.mVertexCount; ++v)
        b.mPositions[static_cast<size_t>(3 * v)] -= 10.0f;
    a.mTree = BVH::Create(a);
    b.mTree = BVH::Create(b);
    const float offset[3] = {10.0f, 0, 0};

    std::vector<float> walk, brute;
    IntersectionContext cw;
    cw.mPositionsA = a.mPositions.get();
    cw.mPositionsB = shifted.mPositions.get(); // B's positions in A's frame
    cw.mOffset = offset;
    cw.mSink = &walk;
    BVH::CrossTraverse(&a.mTree->Root(), &b.mTree->Root(), 1, cw);
    IntersectionContext cb = cw;
    cb.mSink = &brute;
    for (int j = 0; j < 600; ++j)
        for (int i = 0; i < 600; ++i)
        {
            const uint32_t ta[3] = {3u * i, 3u * i + 1, 3u * i + 2}, tb[3] = {3u * j, 3u * j + 1, 3u * j + 2};
            cb.Test(ta, tb);
        }
    ASSERT_FALSE(brute.empty());
    ExpectSameSegments(Segments(brute), Segments(walk));
}

TEST(TriangleBVH, SelfTraversalSkipsItselfAndNeighboursSharingAVertex)
{
    // A soup whose triangles are chained: triangle t shares a vertex with
    // t + 1. The self walk finds every crossing of non-neighbours, exactly
    // as the brute-force loop with the shared-vertex rule does.
    const int n = 800;
    WorldVertices wv;
    MakeSoup(wv, n, 9u, 15.0f, 1.5f);
    wv.mIndexCount = 3 * n;
    wv.mIndices = std::make_unique<uint32_t[]>(static_cast<size_t>(3 * n));
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k)
            wv.mIndices[static_cast<size_t>(3 * t + k)] = static_cast<uint32_t>(k == 0 && t > 0 ? 3 * t - 1 : 3 * t + k);
    wv.mTree = BVH::Create(wv);

    std::vector<float> walk, brute;
    IntersectionContext cw;
    cw.mPositionsA = cw.mPositionsB = wv.mPositions.get();
    cw.mSameOccurrence = true;
    cw.mSink = &walk;
    BVH::SelfTraverse(wv.mTree->Root(), cw);
    IntersectionContext cb = cw;
    cb.mSink = &brute;
    const auto& tris = wv.mTree->Triangles();
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
        {
            const uint32_t* a = tris[static_cast<size_t>(i)].mVertex;
            const uint32_t* b = tris[static_cast<size_t>(j)].mVertex;
            if (std::count_if(a, a + 3, [&](uint32_t v) { return std::find(b, b + 3, v) != b + 3; }) == 0)
            {
                // Either order gives the same segment set up to direction.
                cb.Test(b, a);
            }
        }
    ASSERT_FALSE(brute.empty());
    ExpectSameSegments(Segments(brute), Segments(walk));
}

TEST(TriangleBVH, RunningOutOfMemoryGivesNoTreeInsteadOfThrowing)
{
    // Every allocation of the build refused in turn: each refusal gives a
    // null tree, never an exception (the report it makes needs memory too,
    // so it is dropped here); the last attempt builds the whole tree.
    WorldVertices wv;
    MakeSoup(wv, 3000, 11u, 100.0f, 2.0f);
    const int refused = CopyFixtures::RefuseEachAllocationInTurn(
        [&](auto refuse, auto serve)
        {
            refuse();
            std::unique_ptr<BVH> tree = BVH::Create(wv);
            serve();
            if (!tree)
                return false;
            std::multiset<const BVH::Triangle*> all;
            Walk(tree->Root(), all);
            EXPECT_EQ(all.size(), 3000u);
            return true;
        });
    EXPECT_GT(refused, 10);
}
