#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "hiddenline/intersection/OccurrenceNode.h"

namespace Vyx::Graphics::IntersectionEdges
{
// The triangles of one occurrence as one flat array of world-space positions
// (three floats per vertex, in the occurrence's locale), optionally indexed,
// with a bounding-volume hierarchy once the occurrence has more than 50
// triangles. Entries are kept in the recency list of a world-vertices cache.
class OccurrenceNode::WorldVertices
{
public:
    class TriangleBVH;

    // Occurrences with more triangles than this are welded and get a tree.
    static constexpr int kTreeThreshold = 50;

    WorldVertices();
    ~WorldVertices();
    WorldVertices(const WorldVertices&) = delete;
    WorldVertices& operator=(const WorldVertices&) = delete;

    // Triangles described by the arrays: a single strip gives n - 2, a list
    // n / 3, n being the index count when there are indices, else the
    // vertex count.
    int TriangleCount() const;
    // The three vertex indices of triangle t (strip winding alternates).
    void TriangleCorners(int t, uint32_t* corners) const;
    const float* Position(uint32_t vertex) const
    {
        return mPositions.get() + 3 * static_cast<size_t>(vertex);
    }
    // Bytes charged to the cache for the arrays the counts describe.
    uint64_t ChargedSize() const
    {
        return (3ull * static_cast<uint64_t>(mVertexCount) + static_cast<uint64_t>(mIndexCount)) * 4ull;
    }

    // Merges vertices closer than tol on every axis into their average and
    // points the indices at the kept vertex. In expanded storage the remap
    // becomes the index array; the bytes that adds are returned so that the
    // cache can charge them.
    uint64_t WeldVertices(float tol);
    // Leaves out the triangles that touch a vertex whose position is not
    // finite (a single strip becomes an indexed list). Answers the number of
    // triangles left out (-1 when memory ran out); `bytes` receives the
    // change of the charged size.
    int DropNonFiniteTriangles(int64_t& bytes);
    // Welds and builds the tree when there are more than 50 triangles;
    // `added` receives the bytes welding added. Without `buildTree` the tree
    // is left to be made later (deferred). False, with a report, when
    // memory ran out (the caller releases the arrays).
    bool Finish(float tol, uint64_t& added, bool buildTree = true);
    // Releases positions, indices and tree; both counts become 0.
    void ReleaseArrays();

    WorldVertices* mPrev = nullptr;
    WorldVertices* mNext = nullptr;
    std::unique_ptr<float[]> mPositions;
    std::unique_ptr<uint32_t[]> mIndices;
    OccurrenceData* mOwner = nullptr;
    std::unique_ptr<TriangleBVH> mTree;
    // More than 50 triangles, welded, and no tree: the occurrence takes part
    // in one pair only and is not kept, so that pair makes a tree over just
    // the triangles in reach of the other occurrence.
    bool mTreeDeferred = false;
    std::mutex mLock;
    int32_t mVertexCount = 0;
    int32_t mIndexCount = 0; // 0: expanded storage, three positions per triangle
    bool mStrip = false;
    // Set (release) once the arrays are final: a task that sees it (acquire)
    // reads them without the entry's lock.
    std::atomic<bool> mBuilt{false};
    bool mFailed = false;
};
} // namespace Vyx::Graphics::IntersectionEdges
