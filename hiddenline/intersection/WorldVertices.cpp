/*
 * Prepares the triangle arrays of one occurrence for intersection work. A triangle is three corner
 * numbers, read through the index array if there is one and taken as vertex numbers otherwise, so
 * strips, lists and expanded storage share the same counting and corner code. Dropping non-finite
 * triangles rewrites the arrays and counts, and reports the change in charged bytes. Finishing
 * welds larger occurrences first and then builds the tree over the result, or defers it, so
 * positions and indices must not change afterwards while the tree is in use.
 */
#include "hiddenline/intersection/WorldVertices.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "hiddenline/intersection/TriangleBVH.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx::Graphics::IntersectionEdges
{
// Constructor and destructor are defined here because destroying the unique_ptr to the tree needs
// the complete TriangleBVH type, which the header only declares.
OccurrenceNode::WorldVertices::WorldVertices() = default;
OccurrenceNode::WorldVertices::~WorldVertices() = default;

int OccurrenceNode::WorldVertices::TriangleCount() const
{
    const int n = mIndexCount >= 1 ? mIndexCount : mVertexCount;
    if (mStrip)
        return n >= 3 ? n - 2 : 0;
    return n / 3;
}

void OccurrenceNode::WorldVertices::TriangleCorners(int t, uint32_t* corners) const
{
    // Odd strip triangles swap their last two corners to keep the winding: t = 2 gives 2, 3, 4 and
    // t = 3 gives 3, 5, 4. In a list, t = 2 gives 6, 7, 8. The caller keeps t below
    // TriangleCount(), as there is no range check.
    const uint32_t base = mStrip ? static_cast<uint32_t>(t) : 3u * static_cast<uint32_t>(t);
    const uint32_t flip = mStrip ? (base & 1u) : 0u;
    const uint32_t c[3] = {base, base + 1 + flip, base + 2 - flip};
    for (int k = 0; k < 3; ++k)
        corners[k] = mIndexCount >= 1 ? mIndices[c[k]] : c[k];
}

int OccurrenceNode::WorldVertices::DropNonFiniteTriangles(int64_t& bytes)
{
    bytes = 0;
    if (!mPositions)
        return 0;
    const auto finite = [this](uint32_t v)
    {
        const float* p = Position(v);
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    };
    bool any = false;
    for (int v = 0; v < mVertexCount && !any; ++v)
        any = !finite(static_cast<uint32_t>(v));
    if (!any)
        return 0;
    const int count = TriangleCount();
    const int64_t before = static_cast<int64_t>(ChargedSize());
    int dropped = 0;
    uint32_t corners[3];
    // A strip cannot lose a triangle from its middle without changing its neighbours, so it
    // becomes a list. Positions stay where they are, so the charge can grow: 5 unindexed strip
    // vertices with one of 3 triangles dropped go from 60 to 84 bytes.
    if (mIndexCount >= 1 || mStrip)
    {
        // Kept triangles as an index list, in place when already one.
        std::unique_ptr<uint32_t[]> list(
            mStrip || mIndexCount < 1 ? new (std::nothrow) uint32_t[3 * static_cast<size_t>(count)] : nullptr);
        if ((mStrip || mIndexCount < 1) && !list)
            return -1;
        // Writing in place works because the output never passes the triangle being read, whose
        // corners are copied out first.
        uint32_t* out = list ? list.get() : mIndices.get();
        size_t written = 0;
        for (int t = 0; t < count; ++t)
        {
            TriangleCorners(t, corners);
            if (!finite(corners[0]) || !finite(corners[1]) || !finite(corners[2]))
            {
                ++dropped;
                continue;
            }
            for (uint32_t c : corners)
                out[written++] = c;
        }
        if (list)
            mIndices = std::move(list);
        // Cleared only after the loop, since TriangleCorners still reads the old layout through
        // mStrip and mIndexCount.
        mStrip = false;
        mIndexCount = static_cast<int32_t>(written);
    }
    else
    {
        // Expanded storage: three positions per triangle, kept ones moved down.
        float* p = mPositions.get();
        size_t written = 0;
        for (int t = 0; t < count; ++t)
        {
            TriangleCorners(t, corners);
            if (!finite(corners[0]) || !finite(corners[1]) || !finite(corners[2]))
            {
                ++dropped;
                continue;
            }
            if (written != 9 * static_cast<size_t>(t))
                std::copy(p + 9 * static_cast<size_t>(t), p + 9 * static_cast<size_t>(t) + 9, p + written);
            written += 9;
        }
        mVertexCount = static_cast<int32_t>(written / 3);
    }
    bytes = static_cast<int64_t>(ChargedSize()) - before;
    return dropped;
}

uint64_t OccurrenceNode::WorldVertices::WeldVertices(float tol)
{
    const int n = mVertexCount;
    if (n < 2 || !mPositions)
        return 0;
    struct Key
    {
        float key;
        uint32_t vertex;
    };
    std::vector<uint32_t> remap(static_cast<size_t>(n));
    std::vector<float> keyOf(static_cast<size_t>(n));
    // Sorted as one integer each: the key's bits made to order as the
    // floats do (both zeros as one), the vertex below them, so equal keys
    // go by vertex. Keys that are not finite (vertices no triangle uses any
    // more) all take the largest value: they go last and are never merged.
    std::vector<uint64_t> order(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v)
    {
        const float* p = Position(static_cast<uint32_t>(v));
        const float key = p[0] + 3.1415927f * p[1] + 2.7182817f * p[2];
        remap[static_cast<size_t>(v)] = static_cast<uint32_t>(v);
        keyOf[static_cast<size_t>(v)] = key;
        uint32_t bits = 0xFFFFFFFFu;
        if (std::isfinite(key))
        {
            const float unsignedZero = key == 0.0f ? 0.0f : key;
            std::memcpy(&bits, &unsignedZero, sizeof bits);
            // Negative floats have all bits inverted, others only get the sign bit set, so
            // unsigned order matches float order: -1 becomes 0x407FFFFF, 0 becomes 0x80000000 and
            // 1 becomes 0xBF800000.
            bits ^= (bits & 0x80000000u) ? 0xFFFFFFFFu : 0x80000000u;
        }
        order[static_cast<size_t>(v)] = static_cast<uint64_t>(bits) << 32 | static_cast<uint32_t>(v);
    }
    std::sort(order.begin(), order.end());
    std::vector<Key> keys(static_cast<size_t>(n));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const uint32_t v = static_cast<uint32_t>(order[i]);
        keys[i] = {keyOf[v], v};
    }
    std::vector<bool> merged(static_cast<size_t>(n), false);
    bool anyMerged = false;
    // Points within tol on every axis have keys within 6.8598747 tol. The
    // window is evaluated in double precision and includes its limit, so
    // that far from the origin coincident vertices still meet.
    const double window = 6.8598747 * static_cast<double>(tol);
    for (int i = 0; i < n; ++i)
    {
        const uint32_t e = keys[static_cast<size_t>(i)].vertex;
        if (merged[e] || !std::isfinite(keys[static_cast<size_t>(i)].key))
            continue;
        const double limit = static_cast<double>(keys[static_cast<size_t>(i)].key) + window;
        float* pe = mPositions.get() + 3 * static_cast<size_t>(e);
        double sum[3] = {pe[0], pe[1], pe[2]};
        int count = 0;
        // Candidates are compared with the kept vertex's position before averaging, so merges do
        // not chain. With tol 1 and x at 0, 0.8 and 1.6 (y and z equal), the second joins the
        // first at 0.4, while the third stays separate.
        for (int j = i + 1; j < n && static_cast<double>(keys[static_cast<size_t>(j)].key) <= limit; ++j)
        {
            const uint32_t f = keys[static_cast<size_t>(j)].vertex;
            if (merged[f])
                continue;
            const float* pf = Position(f);
            if (std::fabs(pf[0] - pe[0]) < tol && std::fabs(pf[1] - pe[1]) < tol && std::fabs(pf[2] - pe[2]) < tol)
            {
                for (int k = 0; k < 3; ++k)
                    sum[k] += pf[k];
                // One lookup in remap is enough: a vertex that has gathered others is never merged
                // itself, because later passes only look further along the order.
                remap[f] = e;
                merged[f] = true;
                ++count;
            }
        }
        if (count > 0)
        {
            anyMerged = true;
            for (int k = 0; k < 3; ++k)
                pe[k] = static_cast<float>(sum[k] / (count + 1));
        }
    }
    if (!anyMerged)
        return 0;
    // Merged vertices keep their slots in the position array, so mVertexCount and the charge for
    // positions do not change.
    if (mIndexCount >= 1)
    {
        for (int i = 0; i < mIndexCount; ++i)
            mIndices[static_cast<size_t>(i)] = remap[mIndices[static_cast<size_t>(i)]];
        return 0;
    }
    // In expanded storage corner i is vertex i, so the remap table already is the index list.
    mIndices = std::make_unique<uint32_t[]>(static_cast<size_t>(n));
    std::copy(remap.begin(), remap.end(), mIndices.get());
    mIndexCount = n;
    return 4ull * static_cast<uint64_t>(n);
}

bool OccurrenceNode::WorldVertices::Finish(float tol, uint64_t& added, bool buildTree)
{
    added = 0;
    mTreeDeferred = false;
    // Small occurrences are left unwelded, without a deferred tree: a list of 150 corners (50
    // triangles) stops here, one of 153 goes on.
    if (TriangleCount() <= kTreeThreshold)
        return true;
    try
    {
        added = WeldVertices(tol);
    }
    catch (const std::bad_alloc&)
    {
        // Welding may already have moved positions when an allocation fails, so the arrays are not
        // to be used after this.
        Objects::ObjModel::Error(u"The vertices of an occurrence could not be welded: out of memory", nullptr,
                                 nullptr, nullptr, mVertexCount);
        return false;
    }
    if (!buildTree)
    {
        mTreeDeferred = true;
        return true;
    }
    mTree = TriangleBVH::Create(*this);
    return mTree != nullptr;
}

void OccurrenceNode::WorldVertices::ReleaseArrays()
{
    // The tree refers to this object and was built from its arrays, so it goes first.
    mTree.reset();
    mTreeDeferred = false;
    mPositions.reset();
    mIndices.reset();
    mVertexCount = 0;
    mIndexCount = 0;
}
} // namespace Vyx::Graphics::IntersectionEdges
