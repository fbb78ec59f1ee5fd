#include "hiddenline/intersection/IntersectPair.h"

#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <thread>
#include <unordered_map>
#include <vector>

#include "hiddenline/intersection/IERenderNode.h"
#include "hiddenline/intersection/IntersectionContext.h"
#include "hiddenline/intersection/OccurrenceData.h"
#include "hiddenline/intersection/TriangleBVH.h"
#include "hiddenline/intersection/WorldVertices.h"
#include "hiddenline/intersection/WorldVerticesCache.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "platform/objects/threads/SpinLock.h"
#include "platform/objects/threads/SpinMutex.h"

namespace Vyx::Graphics::IntersectionEdges
{
using BVH = OccurrenceNode::WorldVertices::TriangleBVH;

namespace
{
void TriangleBox(const float* positions, const uint32_t* v, float* box)
{
    for (int k = 0; k < 3; ++k)
    {
        box[k] = std::min({positions[3 * v[0] + k], positions[3 * v[1] + k], positions[3 * v[2] + k]});
        box[k + 3] = std::max({positions[3 * v[0] + k], positions[3 * v[1] + k], positions[3 * v[2] + k]});
    }
}

// The box of the first `count` positions that are finite (the others take
// part in no triangle).
void Bounds(const float* positions, int count, float* box)
{
    for (int k = 0; k < 3; ++k)
    {
        box[k] = 1e30f;
        box[k + 3] = -1e30f;
    }
    for (int v = 0; v < count; ++v)
    {
        const float* p = positions + 3 * static_cast<size_t>(v);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            continue;
        for (int k = 0; k < 3; ++k)
        {
            box[k] = std::min(box[k], p[k]);
            box[k + 3] = std::max(box[k + 3], p[k]);
        }
    }
}

bool VerticesNear(const float* positions, const uint32_t* a, const uint32_t* b, float tol)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            const float* p = positions + 3 * a[i];
            const float* q = positions + 3 * b[j];
            if (std::fabs(p[0] - q[0]) < tol && std::fabs(p[1] - q[1]) < tol && std::fabs(p[2] - q[2]) < tol)
                return true;
        }
    return false;
}

// The spacing of floats at the larger magnitude of two coordinates: how far
// two roundings to float of one computed point may lie apart.
float Spacing(float a, float b)
{
    const float m = std::max(std::fabs(a), std::fabs(b));
    return std::nextafter(m, INFINITY) - m;
}

// Whether two points are one: within the tolerance (the size of the
// geometry) and the float spacing of their own coordinates on each axis.
bool SamePoint(const float* p, const float* q, float tol)
{
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(p[k] - q[k]) <= tol + Spacing(p[k], q[k])))
            return false;
    return true;
}

// Leaves each segment once and drops the points among them. The same piece
// of curve comes out of several triangle pairs where it runs along a mesh
// edge lying in the other mesh's plane (both triangles of that edge meet the
// same triangle), and a vertex touching the other mesh gives a point. The
// segments are ordered along a slanted direction, so that repeats, which
// lie within the tolerance of each other, are neighbours in that order even
// when a whole curve lies in one axis plane. The segments come out in that
// order, the first of each group of repeats kept, ties broken by the ends'
// coordinates: the result does not depend on the order in which the
// search met the triangle pairs.
void RemoveRepeatedSegments(std::vector<float>& sink, float tol)
{
    const size_t count = sink.size() / 6;
    const double dir[3] = {0.5773503, 0.6311849, 0.5180744};
    struct Key
    {
        double key;
        double slack;
        uint32_t segment;
    };
    std::vector<Key> keys;
    keys.reserve(count);
    for (size_t s = 0; s < count; ++s)
    {
        const float* p = &sink[6 * s];
        if (SamePoint(p, p + 3, tol))
            continue;
        // Keys in double: a repeat's key differs only by its ends' spacing.
        double key = 0, slack = 0;
        for (int k = 0; k < 3; ++k)
        {
            key += dir[k] * 0.5 * (double(p[k]) + p[k + 3]);
            slack += dir[k] * (double(tol) + std::max(Spacing(p[k], p[k]), Spacing(p[k + 3], p[k + 3])) * 2.0);
        }
        keys.push_back({key, 2.0 * slack, static_cast<uint32_t>(s)});
    }
    std::sort(keys.begin(), keys.end(),
              [&](const Key& a, const Key& b)
              {
                  if (a.key != b.key)
                      return a.key < b.key;
                  const float* p = &sink[6 * static_cast<size_t>(a.segment)];
                  const float* q = &sink[6 * static_cast<size_t>(b.segment)];
                  if (!std::equal(p, p + 6, q))
                      return std::lexicographical_compare(p, p + 6, q, q + 6);
                  return a.segment < b.segment;
              });
    std::vector<uint8_t> kept(count, 0);
    for (const Key& k : keys)
        kept[k.segment] = 1;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        if (!kept[keys[i].segment])
            continue;
        const float* a = &sink[6 * static_cast<size_t>(keys[i].segment)];
        for (size_t j = i + 1; j < keys.size() && keys[j].key - keys[i].key <= keys[i].slack; ++j)
        {
            const float* b = &sink[6 * static_cast<size_t>(keys[j].segment)];
            if (kept[keys[j].segment] && ((SamePoint(a, b, tol) && SamePoint(a + 3, b + 3, tol)) ||
                                          (SamePoint(a, b + 3, tol) && SamePoint(a + 3, b, tol))))
                kept[keys[j].segment] = 0;
        }
    }
    std::vector<float> out;
    out.reserve(sink.size());
    for (const Key& k : keys)
        if (kept[k.segment])
            out.insert(out.end(), sink.begin() + static_cast<long>(6 * size_t(k.segment)),
                       sink.begin() + static_cast<long>(6 * size_t(k.segment) + 6));
    sink.swap(out);
}

// A coarse grid of occupied cells over a region, one bit a cell.
class Occupancy
{
public:
    Occupancy(const float* region, size_t triangles)
    {
        double volume = 1.0;
        for (int k = 0; k < 3; ++k)
            volume *= std::max(double(region[k + 3]) - region[k], 0.0);
        // About one cell a triangle, as a uniform grid would have.
        const double cell = std::cbrt(std::max(volume, 1e-300) / double(std::max<size_t>(triangles, 1)));
        for (int k = 0; k < 3; ++k)
        {
            const double extent = double(region[k + 3]) - region[k];
            mDims[k] = extent > 0 && cell > 0 ? std::clamp(static_cast<int>(extent / cell) + 1, 1, 128) : 1;
            mLo[k] = region[k];
            mScale[k] = extent > 0 ? double(mDims[k]) / extent : 0.0;
        }
        mBits.assign((size_t(mDims[0]) * size_t(mDims[1]) * size_t(mDims[2]) + 63) / 64, 0);
    }
    void Clear() { std::fill(mBits.begin(), mBits.end(), 0); }
    // Marks the cells the box, widened by the margin, meets.
    void Mark(const float* box, float margin)
    {
        int c0[3], c1[3];
        Range(box, margin, c0, c1);
        for (int z = c0[2]; z <= c1[2]; ++z)
            for (int y = c0[1]; y <= c1[1]; ++y)
                for (int x = c0[0]; x <= c1[0]; ++x)
                {
                    const size_t c = Cell(x, y, z);
                    mBits[c / 64] |= uint64_t(1) << (c % 64);
                }
    }
    // Whether the box meets a marked cell.
    bool Any(const float* box) const
    {
        int c0[3], c1[3];
        Range(box, 0.0f, c0, c1);
        for (int z = c0[2]; z <= c1[2]; ++z)
            for (int y = c0[1]; y <= c1[1]; ++y)
                for (int x = c0[0]; x <= c1[0]; ++x)
                {
                    const size_t c = Cell(x, y, z);
                    if (mBits[c / 64] & (uint64_t(1) << (c % 64)))
                        return true;
                }
        return false;
    }

private:
    size_t Cell(int x, int y, int z) const
    {
        return (size_t(z) * size_t(mDims[1]) + size_t(y)) * size_t(mDims[0]) + size_t(x);
    }
    // Cells of a box: a monotonic map, so boxes that meet get ranges that meet.
    void Range(const float* box, float margin, int* c0, int* c1) const
    {
        for (int k = 0; k < 3; ++k)
        {
            auto cell = [&](double v)
            { return std::clamp(static_cast<int>(std::floor((v - mLo[k]) * mScale[k])), 0, mDims[k] - 1); };
            c0[k] = cell(double(box[k]) - margin);
            c1[k] = cell(double(box[k + 3]) + margin);
        }
    }

    int mDims[3];
    double mLo[3], mScale[3];
    std::vector<uint64_t> mBits;
};

// The triangles of A and of B (B's positions in A's frame) that may meet a
// triangle of the other side: those whose boxes meet the region where both
// sides' boxes overlap, widened by the snap's reach, and of those the ones
// whose boxes meet a cell that a remaining triangle of the other side
// occupies (its box widened by the reach). A triangle left out lies farther
// than the reach from every triangle of the other side.
void NearTriangles(const OccurrenceNode::WorldVertices& a, const float* positionsA,
                   const OccurrenceNode::WorldVertices& b, const float* positionsB, float tol,
                   std::vector<uint32_t>& nearA, std::vector<uint32_t>& nearB)
{
    float boxA[6], boxB[6], region[6];
    Bounds(positionsA, a.mVertexCount, boxA);
    Bounds(positionsB, b.mVertexCount, boxB);
    float margin = 4.0f * tol;
    for (int k = 0; k < 3; ++k)
    {
        region[k] = std::max(boxA[k], boxB[k]);
        region[k + 3] = std::min(boxA[k + 3], boxB[k + 3]);
        margin = std::max(margin, 4.0f * tol + 4.0f * Spacing(region[k], region[k + 3]));
    }
    for (int k = 0; k < 3; ++k)
    {
        region[k] -= margin;
        region[k + 3] += margin;
    }
    struct Near
    {
        std::vector<uint32_t> index;
        std::vector<float> box;
    } sides[2];
    auto gather = [&](const OccurrenceNode::WorldVertices& w, const float* positions, Near& out)
    {
        float box[6];
        uint32_t tri[3];
        for (int t = 0, n = w.TriangleCount(); t < n; ++t)
        {
            w.TriangleCorners(t, tri);
            TriangleBox(positions, tri, box);
            if (BVH::Overlap(region, box, nullptr))
            {
                out.index.push_back(static_cast<uint32_t>(t));
                out.box.insert(out.box.end(), box, box + 6);
            }
        }
    };
    gather(a, positionsA, sides[0]);
    gather(b, positionsB, sides[1]);
    nearA.clear();
    nearB.clear();
    if (sides[0].index.empty() || sides[1].index.empty())
        return;
    Occupancy grid(region, std::max(sides[0].index.size(), sides[1].index.size()));
    for (size_t i = 0; i < sides[1].index.size(); ++i)
        grid.Mark(&sides[1].box[6 * i], margin);
    for (size_t i = 0; i < sides[0].index.size(); ++i)
        if (grid.Any(&sides[0].box[6 * i]))
            nearA.push_back(sides[0].index[i]);
    // B against the triangles of A kept: any that B's can meet is among them.
    grid.Clear();
    for (size_t i = 0, j = 0; i < sides[0].index.size() && j < nearA.size(); ++i)
        if (sides[0].index[i] == nearA[j])
        {
            grid.Mark(&sides[0].box[6 * i], margin);
            ++j;
        }
    for (size_t i = 0; i < sides[1].index.size(); ++i)
        if (grid.Any(&sides[1].box[6 * i]))
            nearB.push_back(sides[1].index[i]);
}

// The origin of `from` seen from `to`.
void OriginOffset(const Objects::ALocale* from, const Objects::ALocale* to, float* offset)
{
    const vec3<double> o = Objects::ALocaleStrategy::TransformPoint(vec3<double>{0.0, 0.0, 0.0}, from, to);
    offset[0] = static_cast<float>(o.x);
    offset[1] = static_cast<float>(o.y);
    offset[2] = static_cast<float>(o.z);
}
} // namespace

void IntersectPair::MarkSingleUse(ListOfOccurrencePairs& pairs)
{
    // A self pair uses its occurrence twice.
    std::unordered_map<OccurrenceNode::OccurrenceData*, int> uses;
    for (const OccurrencePair& pair : pairs)
        for (OccurrenceNode* node : {pair.mA, pair.mB})
            if (OccurrenceNode::OccurrenceData* data = node ? node->mData.load() : nullptr)
                ++uses[data];
    for (const auto& [data, count] : uses)
        data->mSingleUse = count == 1;
}

float IntersectPair::Tolerance(const OccurrenceNode& a, const OccurrenceNode& b)
{
    // Components that are not finite (a box grown by a broken vertex) are
    // passed over, so that the rest of the occurrence keeps its tolerance.
    double m = 0.0;
    for (const Objects::SBox3* box : {&a.mBox, &b.mBox})
    {
        const vec3<double> r = box->RadiusVector();
        for (const double c : {r.x, r.y, r.z})
            if (std::isfinite(c))
                m = std::max(m, std::fabs(c));
    }
    return static_cast<float>(1e-6 * m);
}

void IntersectPair::operator()(const tbb::blocked_range<int>& range) const
{
    for (int i = range.begin(); i != range.end(); ++i)
        Compute((*mPairs)[static_cast<size_t>(i)], true);
}

bool IntersectPair::Compute(OccurrencePair& pair, bool wait) const
{
    using EAcquired = WorldVerticesCache::EAcquired;
    OccurrenceNode::OccurrenceData* a = pair.mA->mData.load();
    OccurrenceNode::OccurrenceData* b = pair.mB->mData.load();
    if (!a || !b)
        return true;
    const float tol = Tolerance(*pair.mA, *pair.mB);
    // A self pair holds its one occurrence twice, as two pair tasks would.
    const EAcquired heldA =
        wait ? (mCache->AcquireWorldVertices(*a, tol) ? EAcquired::eHeld : EAcquired::eFailed)
             : mCache->TryAcquireWorldVertices(*a, tol);
    if (heldA == EAcquired::eBusy)
        return false;
    if (heldA == EAcquired::eHeld)
    {
        const EAcquired heldB =
            wait ? (mCache->AcquireWorldVertices(*b, tol) ? EAcquired::eHeld : EAcquired::eFailed)
                 : mCache->TryAcquireWorldVertices(*b, tol);
        if (heldB == EAcquired::eBusy)
        {
            mCache->ReleaseWorldVertices(*a);
            return false;
        }
        if (heldB == EAcquired::eHeld)
            pair.mResult = IntersectOccurrences(*a, *b, tol);
        mCache->ReleaseWorldVertices(*b);
    }
    mCache->ReleaseWorldVertices(*a);
    return true;
}

namespace
{
// Hands the pairs of a parallel run out in list order, and the pairs set
// aside first. Each task of the loop computes exactly one pair, so the loop
// ends when every pair is done.
class PairDispatch
{
public:
    PairDispatch(const IntersectPair& body, ListOfOccurrencePairs& pairs) : mBody(body), mPairs(pairs) {}

    void ComputeOne()
    {
        const int count = static_cast<int>(mPairs.size());
        // The oldest pair set aside gets one try first, without waiting.
        const int aside = TakeAside();
        if (aside >= 0)
        {
            if (mBody.Compute(mPairs[static_cast<size_t>(aside)], mNext.load() >= count))
                return;
            SetAside(aside);
        }
        for (;;)
        {
            const int index = mNext.fetch_add(1);
            if (index >= count)
                break;
            if (mBody.Compute(mPairs[static_cast<size_t>(index)], false))
                return;
            SetAside(index);
        }
        // Every new pair is handed out: the pairs set aside are waited for
        // (one may be in another task's hands for a moment).
        for (;;)
        {
            const int index = TakeAside();
            if (index >= 0 && mBody.Compute(mPairs[static_cast<size_t>(index)], true))
                return;
            std::this_thread::yield();
        }
    }

private:
    int TakeAside()
    {
        Objects::Threads::SpinLock lock(mLock);
        if (mAside.empty())
            return -1;
        const int index = mAside.front();
        mAside.pop_front();
        return index;
    }
    void SetAside(int index)
    {
        Objects::Threads::SpinLock lock(mLock);
        mAside.push_back(index);
    }

    const IntersectPair& mBody;
    ListOfOccurrencePairs& mPairs;
    std::atomic<int> mNext{0};
    Objects::Threads::SpinMutex mLock;
    std::deque<int> mAside;
};
} // namespace

IERenderNode* IntersectPair::IntersectOccurrences(OccurrenceNode::OccurrenceData& a,
                                                  OccurrenceNode::OccurrenceData& b, float tol)
{
    const OccurrenceNode::WorldVertices* wa = a.mWorldVertices;
    const OccurrenceNode::WorldVertices* wb = b.mWorldVertices;
    if (!wa || !wb || !wa->mPositions || !wb->mPositions)
        return nullptr;
    const bool same = wa == wb;
    Objects::ALocale* la = a.mLocale.Get();
    Objects::ALocale* lb = b.mLocale.Get();

    // B's positions in A's frame.
    std::vector<float> converted;
    const float* positionsB = wb->mPositions.get();
    if (!same && la != lb)
    {
        converted.resize(3 * static_cast<size_t>(wb->mVertexCount));
        for (int v = 0; v < wb->mVertexCount; ++v)
        {
            const float* p = wb->Position(static_cast<uint32_t>(v));
            const vec3<double> q = Objects::ALocaleStrategy::TransformPoint(
                vec3<double>{static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])},
                lb, la);
            converted[3 * static_cast<size_t>(v)] = static_cast<float>(q.x);
            converted[3 * static_cast<size_t>(v) + 1] = static_cast<float>(q.y);
            converted[3 * static_cast<size_t>(v) + 2] = static_cast<float>(q.z);
        }
        positionsB = converted.data();
    }

    std::vector<float> sink;
    IntersectionContext ctx;
    ctx.mPositionsA = wa->mPositions.get();
    ctx.mPositionsB = positionsB;
    ctx.mSameOccurrence = same;
    ctx.mTolerance = tol;
    ctx.mSink = &sink;
    float offset[3] = {0, 0, 0};

    // An occurrence of this pair alone has no tree of its own yet: it gets
    // one over just the triangles that can meet the other occurrence, found
    // in linear passes. The others lie farther from every triangle of the
    // other side than the snap reaches, so the segments are those the whole
    // tree gives.
    std::unique_ptr<BVH> ownA, ownB;
    const BVH* treeA = wa->mTree.get();
    const BVH* treeB = wb->mTree.get();
    if (!same && ((!treeA && wa->mTreeDeferred) || (!treeB && wb->mTreeDeferred)))
    {
        std::vector<uint32_t> nearA, nearB;
        NearTriangles(*wa, ctx.mPositionsA, *wb, positionsB, tol, nearA, nearB);
        if ((!treeA && wa->mTreeDeferred && !(treeA = (ownA = BVH::Create(*wa, &nearA)).get())) ||
            (!treeB && wb->mTreeDeferred && !(treeB = (ownB = BVH::Create(*wb, &nearB)).get())))
            return nullptr; // out of memory, reported
    }

    if (treeA && treeB)
    {
        if (same)
            BVH::SelfTraverse(treeA->Root(), ctx);
        else
        {
            OriginOffset(lb, la, offset);
            ctx.mOffset = offset;
            BVH::CrossTraverse(&treeA->Root(), &treeB->Root(), 1, ctx);
        }
    }
    else if (treeA)
    {
        float box[6];
        uint32_t tri[3];
        for (int t = 0, n = wb->TriangleCount(); t < n; ++t)
        {
            wb->TriangleCorners(t, tri);
            TriangleBox(positionsB, tri, box);
            BVH::QueryTriangle(treeA->Root(), tri, box, false, ctx);
        }
    }
    else if (treeB)
    {
        // B's tree boxes are in B's own frame: A's query boxes are moved there.
        OriginOffset(la, lb, offset);
        float box[6];
        uint32_t tri[3];
        for (int t = 0, n = wa->TriangleCount(); t < n; ++t)
        {
            wa->TriangleCorners(t, tri);
            TriangleBox(ctx.mPositionsA, tri, box);
            for (int k = 0; k < 6; ++k)
                box[k] += offset[k % 3];
            BVH::QueryTriangle(treeB->Root(), tri, box, true, ctx);
        }
    }
    else
    {
        uint32_t ta[3], tb[3];
        const int na = wa->TriangleCount(), nb = wb->TriangleCount();
        for (int i = 0; i < nb; ++i)
        {
            wb->TriangleCorners(i, tb);
            for (int j = same ? i + 1 : 0; j < na; ++j)
            {
                wa->TriangleCorners(j, ta);
                if (same && VerticesNear(ctx.mPositionsA, ta, tb, tol))
                    continue;
                ctx.Test(ta, tb);
            }
        }
    }
    RemoveRepeatedSegments(sink, tol);
    if (sink.empty())
        return nullptr;
    float bounds[6] = {2e30f, 2e30f, 2e30f, -2e30f, -2e30f, -2e30f};
    for (size_t i = 0; i < sink.size(); i += 3)
        for (int k = 0; k < 3; ++k)
        {
            bounds[k] = std::min(bounds[k], sink[i + static_cast<size_t>(k)]);
            bounds[k + 3] = std::max(bounds[k + 3], sink[i + static_cast<size_t>(k)]);
        }

    Devices::VertexBufferBuilder builder(20, Devices::FormatCache::Acquire(1));
    builder.AddPositions(static_cast<int>(sink.size() / 3), sink.data());
    Objects::AutoPtr<Devices::AVertexBuffer> vb(builder.ToVertexBuffer(nullptr, 0, 3, 2, true));
    if (!vb)
        return nullptr;
    const Objects::Box3 box(vec3<float>{bounds[0], bounds[1], bounds[2]}, vec3<float>{bounds[3], bounds[4], bounds[5]});
    Objects::AutoPtr<Devices::SimpleMesh> mesh =
        Objects::MakeShared<Devices::SimpleMesh>(Objects::EPRIMITIVE_LINELIST, vb.Get(), nullptr, &box);
    Objects::ReturnPtr<IERenderNode> node = Objects::MakeShared<IERenderNode>();
    if (!mesh || !node.Get())
        return nullptr;
    node.Get()->Locale(la);
    node.Get()->RenderGeometry(mesh.Get());
    return node.Detach();
}

void IntersectPair::Run(WorldVerticesCache& cache, ListOfOccurrencePairs& pairs, bool multiThreaded)
{
    MarkSingleUse(pairs);
    const int count = static_cast<int>(pairs.size());
    const IntersectPair body(cache, pairs);
    if (!multiThreaded)
    {
        body(tbb::blocked_range<int>(0, count));
        return;
    }
    if (count < 1)
        return;
    PairDispatch dispatch(body, pairs);
    tbb::task_group_context context;
    tbb::parallel_for(
        tbb::blocked_range<int>(0, count, 1),
        [&](const tbb::blocked_range<int>& range)
        {
            for (int i = range.begin(); i != range.end(); ++i)
                dispatch.ComputeOne();
        },
        tbb::simple_partitioner(), context);
}
} // namespace Vyx::Graphics::IntersectionEdges
