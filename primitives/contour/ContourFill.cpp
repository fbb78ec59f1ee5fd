#include "primitives/contour/ContourFill.h"

#include "primitives/contour/ContourGeometry.h"
#include "primitives/contour/ContourNormalize.h"
#include "primitives/contour/RecordPool.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <cstring>
#include <map>
#include <tuple>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace Vyx::Tarvik
{

namespace
{

bool IsClosed(const ZR_Boundary* b)
{
    return b->mUpper.mPoint == nullptr;
}

// Tolerances of the sweep, all relative to the edges they compare, so that a
// set filled at any uniform scale gives the same triangles scaled:
// - points are at one level when the chord between them rises by at most
//   kLevelSlope of its width;
// - a run narrower than kPointSpan of the edges leaving it is one vertex;
// - a vertex is on a boundary's line when its distance from the line is at
//   most kOnLine of the boundary's length (ContourGeometry.h, with the
//   rounding kRounding of the coordinates), and two edges are parallel for
//   the inclusive side test when the sine of their angle is at most kOnLine;
// - edges whose angle has a sine below kParallel are not split where they
//   cross;
// - a crossing counts as level with an event within kCrossingLevel of the
//   longer of its two edges.
constexpr double kLevelSlope = 1e-6;
constexpr double kPointSpan = 1e-6;
constexpr double kParallel = 1e-5;
constexpr double kCrossingLevel = 1e-6;
// On trial, edges meet when an end of one comes within kTrialNear of the
// longer's length of the other: as wide as the edge sweep's tolerance.
constexpr double kTrialNear = 1e-5;

// The set a traced set was made from: a point of the traced set whose
// position in the source's points is known (positions, -1 for none) is
// reported as that point.
struct Source
{
    const ZR_Contour_Set_Data* set;
    const std::vector<int32_t>* positions;
};

// One sweep fill of a set, over the set's processing record; the processing
// axes are template arguments, so that coordinates are read at fixed offsets.
template <int kAxisU, int kAxisV> class Sweep
{
public:
    // On trial the sweep takes the set's edges to be apart and checks each
    // pair of boundaries that become neighbours: it reports its triangles
    // only when no edges meet, and Met() says when they did.
    // With nonzero the trial also checks that every edge lies between zero
    // and nonzero winding, so that the even-odd fill is the nonzero one.
    void Trial(bool nonzero)
    {
        mTrial = true;
        mNonzero = nonzero;
    }
    bool Met() const { return mMet; }

    // With source, set is the traced form of source->set.
    Sweep(ZR_Contour_Set_Data* set, ZR_Contour_Processing_Info_S* info, void* context, int32_t indexBase,
          const Source* source)
        : mSet(set), mInfo(info), mContext(context), mIndexBase(indexBase), mSource(source),
          mEventPool(size_t(set->mPointCount > 0 ? set->mPointCount : 0) + 8),
          mNodePool(size_t(set->mPointCount > 0 ? set->mPointCount : 0) + 8)
    {
    }

    // Returns false when the sweep had to stop early.
    bool Run();

private:
    // Axis 0 is x, 1 is y, any other z.
    template <int kAxis> static double Coordinate(const ZR_Point& p)
    {
        if constexpr (kAxis == 0)
            return p.x;
        else if constexpr (kAxis == 1)
            return p.y;
        else
            return p.z;
    }
    double U(const ZR_Vertex_Ref& r) const { return Coordinate<kAxisU>(*r.mPoint); }
    double V(const ZR_Vertex_Ref& r) const { return Coordinate<kAxisV>(*r.mPoint); }
    double U(const ZR_Point& p) const { return Coordinate<kAxisU>(p); }
    double V(const ZR_Point& p) const { return Coordinate<kAxisV>(p); }
    // Whether two edges, given by their differences in u and v, are
    // parallel within the line tolerance.
    static bool Parallel(double au, double av, double bu, double bv)
    {
        double c = au * bv - av * bu;
        return c * c <= kOnLine * kOnLine * (au * au + av * av) * (bu * bu + bv * bv);
    }
    // Whether p and q are at one level: the chord between them rises by at
    // most kLevelSlope of its width (exact repeats included).
    bool Level(const ZR_Point& p, const ZR_Point& q) const
    {
        return std::fabs(V(q) - V(p)) <= kLevelSlope * std::fabs(U(q) - U(p));
    }
    // Squared length in u and v of the edge from a to b.
    double Length2(const ZR_Vertex_Ref& a, const ZR_Vertex_Ref& b) const
    {
        double du = U(b) - U(a), dv = V(b) - V(a);
        return du * du + dv * dv;
    }

    void Report(const ZR_Vertex_Ref& a, const ZR_Vertex_Ref& b, const ZR_Vertex_Ref& c)
    {
        if (!mTrial)
        {
            mInfo->mOutput(&a.mPoint->x, &b.mPoint->x, &c.mPoint->x, &a.mIndex, &b.mIndex, &c.mIndex, mContext);
            return;
        }
        try
        {
            mHeld.push_back({a, b, c});
        }
        catch (const std::bad_alloc&)
        {
            Meeting(); // the exact road fills the set instead
        }
    }
    // On trial, edges that meet (or anything the sweep cannot go on with)
    // end the sweep without a triangle reported.
    void Meeting()
    {
        mMet = true;
        mFailed = true;
    }
    // Whether two edges meet: an end of one comes within the wider of their
    // tolerances of the other (an end both share does not count), or they
    // cross. The tolerance is wider than every one of the exact road's
    // (the edge sweep's, ContourEdgeSweep.h).
    bool EdgesMeet(const ZR_Vertex_Ref& a0, const ZR_Vertex_Ref& a1, const ZR_Vertex_Ref& b0,
                   const ZR_Vertex_Ref& b1) const;

    // The reference to the set's point at position i: the source's point it
    // copies, the first time, when there is a source.
    ZR_Vertex_Ref PointRef(int32_t i)
    {
        if (!mSource)
            return ZR_Vertex_Ref{mSet->mPoints + i, i + mIndexBase};
        int32_t at = (*mSource->positions)[size_t(i)];
        if (at >= 0 && !mSourceTaken[size_t(at)])
        {
            mSourceTaken[size_t(at)] = true;
            return ZR_Vertex_Ref{mSource->set->mPoints + at, at + mIndexBase};
        }
        // Points made at one place (where edges cross) share their number.
        const ZR_Point& p = mSet->mPoints[i];
        auto [it, fresh] = mMadeNumbers.try_emplace(PlaceKey(p), 0);
        if (fresh)
            it->second = --mInfo->mNextSyntheticIndex;
        return ZR_Vertex_Ref{mSet->mPoints + i, it->second};
    }
    // Whether the vertex is a point of the set (or of its source), not one
    // the sweep computed where boundaries cross.
    bool IsSetPoint(const ZR_Vertex_Ref& r) const
    {
        if (r.mIndex >= 0)
            return true;
        auto within = [&r](const ZR_Contour_Set_Data* s)
        {
            std::less<const ZR_Point*> before;
            return !before(r.mPoint, s->mPoints) && before(r.mPoint, s->mPoints + s->mPointCount);
        };
        return mSource && within(mSet);
    }
    static std::tuple<uint32_t, uint32_t, uint32_t> PlaceKey(const ZR_Point& p)
    {
        uint32_t bits[3];
        std::memcpy(bits, &p, sizeof(bits));
        return {bits[0], bits[1], bits[2]};
    }

    // Event building and ordering.
    bool FindJunctions();
    void SearchJunctions();
    bool BuildEvents();
    bool BuildContourEvents(const ZR_Vertex_Ref* refs, int32_t count, ZR_Sweep_Event*& head,
                            ZR_Sweep_Event*& tail);
    bool HasTurnBack(const ZR_Vertex_Ref* refs, int32_t count) const
    {
        return HasTurnBackAt([refs](int32_t i) { return refs[i]; }, count);
    }
    template <typename RefAt> bool HasTurnBackAt(RefAt ref, int32_t count) const;
    int32_t DropTurnBacks(const ZR_Vertex_Ref* refs, int32_t count, int32_t* order) const;
    bool BuildRuns(const ZR_Vertex_Ref* refs, const int32_t* order, int32_t n, ZR_Sweep_Event*& head,
                   ZR_Sweep_Event*& tail);
    // The same with the i-th vertex given by ref(i).
    template <typename RefAt>
    bool BuildRunsAt(RefAt ref, int32_t n, ZR_Sweep_Event*& head, ZR_Sweep_Event*& tail);
    void SortEvents();

    // Records.
    void FreeChain(ZR_Chain_Node* node)
    {
        while (node)
        {
            ZR_Chain_Node* next = node->mNext;
            mNodePool.Free(node);
            node = next;
        }
    }
    void FreeEvents(ZR_Sweep_Event* event)
    {
        while (event)
        {
            ZR_Sweep_Event* next = event->mNext;
            mEventPool.Free(event);
            event = next;
        }
    }

    // Chains.
    void Push(ZR_Boundary* b, const ZR_Vertex_Ref& v, bool setLower);
    void Pop(ZR_Boundary* b);
    void SetTop(ZR_Boundary* b, const ZR_Vertex_Ref& v);
    static bool HasTwo(const ZR_Boundary* b) { return b->mChain && b->mChain->mNext; }
    const ZR_Vertex_Ref& Top(const ZR_Boundary* b) const
    {
        return b->mChain ? b->mChain->mVertex : b->mLower;
    }
    void EmitChain(ZR_Boundary* b, const ZR_Vertex_Ref& p, bool right, bool fan);
    void Emit(ZR_Boundary* b, const ZR_Vertex_Ref& p) { EmitChain(b, p, b->mSide == 1, true); }

    // Boundaries.
    ZR_Boundary* NewBoundary(int32_t side);
    ZR_Boundary* FindUpper(const ZR_Vertex_Ref& v) const;
    void InsertBefore(ZR_Boundary* b, ZR_Boundary* before);
    void Append(ZR_Boundary* b);
    void Unlink(ZR_Boundary* b);
    void Remove(ZR_Boundary* b);
    void Discard(ZR_Boundary* b);

    // Predicates and crossings.
    bool IsLeftOfBoundary(const ZR_Boundary* b, const ZR_Vertex_Ref& vertex, const ZR_Vertex_Ref& neighbour,
                          bool inclusive) const;
    ZR_Point BoundaryPointAt(const ZR_Boundary* b, const ZR_Sweep_Event* event) const;
    // Queues the crossing of a and b above the sweep line, if they cross.
    // Most neighbours are rejected by the first tests, kept inline.
    void CheckCrossing(ZR_Boundary* a, ZR_Boundary* b, double lowA = 1e-6, double lowB = 1e-6)
    {
        if (mTrial)
        {
            // The edges of the nearest live boundaries on either side.
            while (a && IsClosed(a))
                a = a->mPrev;
            while (b && IsClosed(b))
                b = b->mNext;
            if (a && b && a->mLower.mPoint && b->mLower.mPoint &&
                EdgesMeet(a->mLower, a->mUpper, b->mLower, b->mUpper))
                Meeting();
            return;
        }
        // A set whose edges a sweep found apart (no two come within a
        // tolerance wider than this one's of meeting) has no crossings.
        if (mInfo->mEdgesApart || !a || !b || IsClosed(a) || IsClosed(b) || !a->mLower.mPoint ||
            !b->mLower.mPoint)
            return;
        const ZR_Vertex_Ref& al = a->mLower;
        const ZR_Vertex_Ref& au = a->mUpper;
        const ZR_Vertex_Ref& bu = b->mUpper;
        // b's upper end strictly right of a's line: no crossing below it.
        if ((U(au) - U(al)) * (V(bu) - V(al)) - (V(au) - V(al)) * (U(bu) - U(al)) < 0.0)
            return;
        QueueCrossing(a, b, lowA, lowB);
    }
    void QueueCrossing(ZR_Boundary* a, ZR_Boundary* b, double lowA, double lowB);
    ZR_Sweep_Event* NewCrossingEvent(const ZR_Point& point);
    ZR_Sweep_Event* SpentCrossingOn(const ZR_Boundary* b, const ZR_Sweep_Event* event);

    // Handling by kind.
    void HandleTop(ZR_Sweep_Event* e);
    void HandleRunLeftUp(ZR_Sweep_Event* e);
    void HandleRunRightUp(ZR_Sweep_Event* e);
    void HandleBottom(ZR_Sweep_Event* e);
    void RunWalk(ZR_Boundary* c, ZR_Sweep_Event* e);
    void HandlePassThrough(ZR_Sweep_Event* e);
    void HandleCrossing(ZR_Sweep_Event* e);

    ZR_Contour_Set_Data* mSet;
    ZR_Contour_Processing_Info_S* mInfo;
    void* mContext;
    int32_t mIndexBase;
    const Source* mSource;
    bool mTrial = false;
    bool mNonzero = false;
    bool mMet = false;
    std::vector<int32_t> mContourStarts; // on a nonzero trial: the first point of each contour
    // On a nonzero trial: +1 when the contour runs from the point numbered
    // from to the one numbered to, its neighbour (or its neighbour across a
    // run), else -1.
    int32_t Direction(int32_t from, int32_t to) const
    {
        from -= mIndexBase;
        to -= mIndexBase;
        size_t c = size_t(std::upper_bound(mContourStarts.begin(), mContourStarts.end(), from) - mContourStarts.begin());
        if (c == 0 || c >= mContourStarts.size())
            return 0;
        const int32_t size = mContourStarts[c] - mContourStarts[c - 1];
        const int32_t ahead = ((to - from) % size + size) % size;
        return ahead <= size - ahead ? 1 : -1;
    }
    // On a nonzero trial: whether the two edges of a bottom at (before b)
    // each lie between zero and nonzero winding.
    bool BottomSeparates(const ZR_Boundary* b, const ZR_Sweep_Event* e) const
    {
        int32_t w = 0;
        for (const ZR_Boundary* x = mInfo->mBoundaries; x && x != b; x = x->mNext)
            if (!IsClosed(x))
                w += Direction(x->mLower.mIndex, x->mUpper.mIndex);
        const int32_t middle = w + Direction(e->mVertexA.mIndex, e->mNeighbourA.mIndex);
        const int32_t right = middle + Direction(e->mVertexB.mIndex, e->mNeighbourB.mIndex);
        return ((w == 0) != (middle == 0)) && ((middle == 0) != (right == 0));
    }
    struct Held
    {
        ZR_Vertex_Ref a, b, c;
    };
    std::vector<Held> mHeld; // the triangles of a trial, reported once it ends apart
    std::vector<bool> mSourceTaken; // the source's points already standing for a point
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, int32_t> mMadeNumbers; // of made points, by place
    // The sweep's records, all freed together when it ends.
    RecordPool<ZR_Sweep_Event> mEventPool;
    RecordPool<ZR_Boundary> mBoundaryPool{16};
    RecordPool<ZR_Chain_Node> mNodePool;
    int64_t mCrossingBudget = 0; // crossing events the sweep may still queue
    bool mFailed = false;

    // A vertex lying on an edge of another contour (or on an edge of its
    // own that does not end at it): the edge is split there by a copy of the
    // vertex, so that the two contours meet at one point.
    struct Junction
    {
        int32_t edge;  // the edge's start point, by its position in the set
        int32_t point; // the vertex on it
        double t;      // along the edge
    };
    std::vector<Junction> mJunctions;      // by edge, then along it
    std::vector<ZR_Point> mJunctionPoints; // the copies inserted into edges
    std::vector<ZR_Vertex_Ref> mRefs;      // the vertices of one contour, with the copies
    struct SearchVertex
    {
        double u, v;
        int32_t point, bucket;
    };
    std::vector<SearchVertex> mSearchVertices; // the junction search's vertices,
    std::vector<int32_t> mSearchFirst;         // its buckets by v
    std::vector<SearchVertex> mSearchFiled;    // and the vertices filed in them
};

// ---------------------------------------------------------------------------
// Events

template <int kAxisU, int kAxisV> bool Sweep<kAxisU, kAxisV>::BuildEvents()
{
    ZR_Sweep_Event* head = nullptr;
    ZR_Sweep_Event* tail = nullptr;
    int32_t base = 0;
    size_t junction = 0;
    mJunctionPoints.clear();
    try
    {
        mJunctionPoints.reserve(mJunctions.size());
        if (mSource)
            mSourceTaken.assign(size_t(mSource->set->mPointCount), false);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    for (int32_t ci = 0; ci < mSet->mContourCount; ++ci)
    {
        int32_t count = mSet->mCounts[ci] > 0 ? mSet->mCounts[ci] : 0;
        if (base + count > mSet->mPointCount)
            break;
        if (count >= 3 && (mInfo->mEdgesApart || mTrial) && !mSource)
        {
            // Edges found apart have no vertices on other edges and do not
            // turn back: the runs are made from the set's points directly.
            ZR_Point* points = mSet->mPoints + base;
            const int32_t number = base + mIndexBase;
            auto ref = [points, number](int32_t i) { return ZR_Vertex_Ref{points + i, number + i}; };
            if (mTrial && HasTurnBackAt(ref, count))
                Meeting();
            if (mMet || !BuildRunsAt(ref, count, head, tail))
            {
                FreeEvents(head);
                return false;
            }
        }
        else if (count >= 3)
        {
            bool listed = true;
            try
            {
                mRefs.clear();
                mRefs.reserve(size_t(count) + mJunctions.size());
                for (int32_t k = 0; k < count; ++k)
                {
                    mRefs.push_back(PointRef(base + k));
                    for (; junction < mJunctions.size() && mJunctions[junction].edge == base + k; ++junction)
                    {
                        mJunctionPoints.push_back(mSet->mPoints[mJunctions[junction].point]);
                        mRefs.push_back(ZR_Vertex_Ref{&mJunctionPoints.back(), --mInfo->mNextSyntheticIndex});
                    }
                }
            }
            catch (const std::bad_alloc&)
            {
                listed = false; // out of memory: nothing is filled
            }
            if (!listed || !BuildContourEvents(mRefs.data(), int32_t(mRefs.size()), head, tail))
            {
                FreeEvents(head);
                return false;
            }
        }
        base += count;
    }
    mInfo->mEvents = head;
    return true;
}

// Finds the vertices that lie on an edge within the line tolerance without
// being one of its ends (T-junctions): rounding puts such a vertex a little
// to one side of the edge or the other, and the sweep would class it by that
// side, so the edge is split at the vertex instead. A sweep over the
// vertices in the order of v keeps the edges whose span in v reaches the
// vertex.
template <int kAxisU, int kAxisV> bool Sweep<kAxisU, kAxisV>::FindJunctions()
{
    if (mInfo->mEdgesApart || mTrial)
    {
        mJunctions.clear();
        return true;
    }
    try
    {
        SearchJunctions();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        mJunctions.clear();
        return false; // out of memory: nothing is filled
    }
}

template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::SearchJunctions()
{
    mJunctions.clear();
    // The vertices, filed by v in as many buckets as there are vertices, so
    // that each edge meets only the vertices of the buckets its span in v
    // reaches.
    std::vector<SearchVertex>& vertices = mSearchVertices;
    vertices.clear();
    vertices.reserve(size_t(mSet->mPointCount));
    double low = 0.0, high = 0.0;
    int32_t base = 0;
    for (int32_t ci = 0; ci < mSet->mContourCount; ++ci)
    {
        int32_t count = mSet->mCounts[ci] > 0 ? mSet->mCounts[ci] : 0;
        if (base + count > mSet->mPointCount)
            break;
        if (count >= 3)
            for (int32_t k = base; k < base + count; ++k)
            {
                const ZR_Point& p = mSet->mPoints[k];
                double v = V(p);
                if (vertices.empty())
                    low = high = v;
                low = std::min(low, v);
                high = std::max(high, v);
                vertices.push_back(SearchVertex{U(p), v, k, 0});
            }
        base += count;
    }
    if (vertices.size() < 4 || !(high > low))
        return;
    const int32_t buckets = int32_t(vertices.size());
    const double perBucket = double(buckets) / (high - low);
    auto bucketOf = [&](double v)
    {
        double b = (v - low) * perBucket;
        return !(b > 0.0) ? 0 : (b >= buckets ? buckets - 1 : int32_t(b));
    };
    std::vector<int32_t>& first = mSearchFirst;
    std::vector<SearchVertex>& filed = mSearchFiled;
    first.assign(size_t(buckets) + 1, 0);
    filed.resize(vertices.size());
    for (SearchVertex& x : vertices)
    {
        x.bucket = bucketOf(x.v);
        ++first[size_t(x.bucket) + 1];
    }
    for (size_t b = 1; b < first.size(); ++b)
        first[b] += first[b - 1];
    for (const SearchVertex& x : vertices)
        filed[size_t(first[size_t(x.bucket)]++)] = x;
    for (size_t b = first.size() - 1; b > 0; --b)
        first[b] = first[b - 1];
    first[0] = 0;

    // The edges, from the vertices in the order they were taken.
    base = 0;
    size_t start = 0;
    for (int32_t ci = 0; ci < mSet->mContourCount; ++ci)
    {
        int32_t count = mSet->mCounts[ci] > 0 ? mSet->mCounts[ci] : 0;
        if (base + count > mSet->mPointCount)
            break;
        base += count;
        if (count < 3)
            continue;
        const size_t end = start + size_t(count);
        for (size_t k = start; k < end; ++k)
        {
            const SearchVertex& pa = vertices[k];
            const SearchVertex& pb = vertices[k + 1 < end ? k + 1 : start];
            const int32_t a = pa.point, b = pb.point;
            const double au = pa.u, av = pa.v, bu = pb.u, bv = pb.v;
            const double du = bu - au, dv = bv - av;
            const double length2 = du * du + dv * dv;
            if (length2 == 0.0)
                continue;
            // The line tolerance of the edge, and the rounding of its
            // coordinates.
            const double size =
                std::max(std::max(std::fabs(au), std::fabs(av)), std::max(std::fabs(bu), std::fabs(bv)));
            const double length = std::sqrt(length2);
            const double pad = kOnLine * length + kRounding * size;
            const double u0 = std::min(au, bu) - pad, u1 = std::max(au, bu) + pad;
            const double v0 = std::min(av, bv) - pad, v1 = std::max(av, bv) + pad;
            const SearchVertex* end = filed.data() + first[size_t(bucketOf(v1)) + 1];
            for (const SearchVertex* x = filed.data() + first[size_t(bucketOf(v0))]; x != end; ++x)
            {
                if (x->u < u0 || x->u > u1 || x->v < v0 || x->v > v1 || x->point == a || x->point == b)
                    continue;
                const double wu = x->u - au, wv = x->v - av;
                const double cross = du * wv - dv * wu;
                if (cross * cross > pad * pad * length2)
                    continue;
                // Strictly between the ends, farther from each than the
                // tolerance.
                const double along = du * wu + dv * wv;
                if (along <= pad * length || along >= length2 - pad * length)
                    continue;
                mJunctions.push_back(Junction{a, x->point, along / length2});
            }
        }
        start = end;
    }
    if (mJunctions.empty())
        return;
    std::sort(mJunctions.begin(), mJunctions.end(),
              [](const Junction& x, const Junction& y)
              { return x.edge != y.edge ? x.edge < y.edge : (x.t != y.t ? x.t < y.t : x.point < y.point); });
    // Vertices at one place split an edge once.
    size_t kept = 0;
    for (size_t k = 0; k < mJunctions.size(); ++k)
    {
        const Junction& j = mJunctions[k];
        if (kept > 0 && mJunctions[kept - 1].edge == j.edge)
        {
            const ZR_Point& p = mSet->mPoints[mJunctions[kept - 1].point];
            const ZR_Point& q = mSet->mPoints[j.point];
            if (U(p) == U(q) && V(p) == V(q))
                continue;
        }
        mJunctions[kept++] = j;
    }
    mJunctions.resize(kept);
}

// Drops the points where the contour turns back along itself (the tips of
// spikes of no width, within the line tolerance, repeats included): the
// contour covers the same area without them, and overlapping edges would
// leave the boundaries of the sweep in no defined order. Writes the kept
// positions to order and returns their number.
template <int kAxisU, int kAxisV>
int32_t Sweep<kAxisU, kAxisV>::DropTurnBacks(const ZR_Vertex_Ref* refs, int32_t n, int32_t* order) const
{
    auto pts = [refs](int32_t i) -> const ZR_Point& { return *refs[i].mPoint; };
    for (int32_t i = 0; i < n; ++i)
        order[i] = i;
    int32_t m = n;
    auto same = [&](int32_t i, int32_t j) { return U(pts(i)) == U(pts(j)) && V(pts(i)) == V(pts(j)); };
    for (bool changed = true; changed && m >= 3;)
    {
        changed = false;
        for (int32_t x = 0; x < m && m >= 3;)
        {
            int32_t b = order[x];
            int32_t back = 1, ahead = 1;
            while (back < m && same(order[(x - back + m) % m], b))
                ++back;
            while (ahead < m && same(order[(x + ahead) % m], b))
                ++ahead;
            if (back >= m || ahead >= m)
                return m; // all points at one place
            const ZR_Point& pa = pts(order[(x - back + m) % m]);
            const ZR_Point& pb = pts(b);
            const ZR_Point& pc = pts(order[(x + ahead) % m]);
            double u1 = U(pb) - U(pa), v1 = V(pb) - V(pa), u2 = U(pc) - U(pb), v2 = V(pc) - V(pb);
            if (u1 * u2 + v1 * v2 < 0.0 && Parallel(u1, v1, u2, v2))
            {
                for (int32_t y = x; y + 1 < m; ++y)
                    order[y] = order[y + 1];
                --m;
                changed = true;
                if (x > 0)
                    --x;
                continue;
            }
            ++x;
        }
    }
    return m;
}

template <int kAxisU, int kAxisV>
bool Sweep<kAxisU, kAxisV>::BuildContourEvents(const ZR_Vertex_Ref* refs, int32_t count,
                                               ZR_Sweep_Event*& head, ZR_Sweep_Event*& tail)
{
    // (Edges that a sweep found apart do not run back along each other.)
    if (mInfo->mEdgesApart || !HasTurnBack(refs, count))
        return BuildRuns(refs, nullptr, count, head, tail);
    int32_t* order = new (std::nothrow) int32_t[count];
    if (!order)
        return false;
    int32_t n = DropTurnBacks(refs, count, order);
    bool built = BuildRuns(refs, order, n, head, tail);
    delete[] order;
    return built;
}

// Whether the contour turns back along itself anywhere (see
// DropTurnBacks); most contours do not, and need no reordering.
template <int kAxisU, int kAxisV>
template <typename RefAt>
bool Sweep<kAxisU, kAxisV>::HasTurnBackAt(RefAt ref, int32_t n) const
{
    auto pts = [&ref](int32_t i) -> const ZR_Point& { return *ref(i).mPoint; };
    // Direction of the last nonzero edge before point 0.
    double pu = 0.0, pv = 0.0;
    for (int32_t k = n - 1; k > 0 && pu == 0.0 && pv == 0.0; --k)
    {
        pu = U(pts((k + 1) % n)) - U(pts(k));
        pv = V(pts((k + 1) % n)) - V(pts(k));
    }
    for (int32_t i = 0; i < n; ++i)
    {
        const ZR_Point& a = pts(i);
        const ZR_Point& b = pts(i + 1 < n ? i + 1 : 0);
        double u = U(b) - U(a), v = V(b) - V(a);
        if (u == 0.0 && v == 0.0)
            continue;
        if (pu * u + pv * v < 0.0 && Parallel(pu, pv, u, v))
            return true;
        pu = u;
        pv = v;
    }
    return false;
}

// Events of the contour's vertices refs[order[0]] ... refs[order[n - 1]], or
// of refs[0] ... refs[n - 1] without an order.
template <int kAxisU, int kAxisV>
bool Sweep<kAxisU, kAxisV>::BuildRuns(const ZR_Vertex_Ref* refs, const int32_t* order, int32_t n,
                                      ZR_Sweep_Event*& head, ZR_Sweep_Event*& tail)
{
    if (order)
        return BuildRunsAt([refs, order](int32_t i) { return refs[order[i]]; }, n, head, tail);
    return BuildRunsAt([refs](int32_t i) { return refs[i]; }, n, head, tail);
}

template <int kAxisU, int kAxisV>
template <typename RefAt>
bool Sweep<kAxisU, kAxisV>::BuildRunsAt(RefAt ref, int32_t n, ZR_Sweep_Event*& head, ZR_Sweep_Event*& tail)
{
    auto pt = [&](int32_t i) -> const ZR_Point& { return *ref(i).mPoint; };
    auto sameUV = [&](int32_t i, int32_t j) { return U(pt(i)) == U(pt(j)) && V(pt(i)) == V(pt(j)); };
    if (n < 3)
        return true;

    // Runs of points at one level, in contour order.
    ZR_Sweep_Event* first = nullptr;
    ZR_Sweep_Event* last = nullptr;
    int32_t runs = 0;
    int32_t i = 0;
    while (i < n)
    {
        int32_t runLast = i;
        int32_t j = i + 1;
        while (j < n)
        {
            if (Level(pt(i), pt(j)))
            {
                runLast = j++;
                continue;
            }
            // An out-and-back spike returns exactly to the run's last point.
            int32_t k = j + 1 < n ? j + 1 : 0;
            for (int32_t guard = 0; guard < n && k != j && sameUV(k, j); ++guard)
                k = k + 1 < n ? k + 1 : 0;
            if (k != j && sameUV(k, runLast))
            {
                ++j;
                continue;
            }
            break;
        }
        ZR_Sweep_Event* e = mEventPool.New();
        if (!e)
        {
            FreeEvents(first);
            return false;
        }
        e->mVertexA = ref(i);
        e->mVertexB = ref(runLast);
        if (last)
            last->mNext = e;
        else
            first = e;
        last = e;
        ++runs;
        i = j;
    }

    // The last run joins the first one when they are at one level.
    if (runs > 1 && Level(*last->mVertexB.mPoint, *first->mVertexA.mPoint))
    {
        first->mVertexA = last->mVertexA;
        ZR_Sweep_Event* before = first;
        while (before->mNext != last)
            before = before->mNext;
        before->mNext = nullptr;
        mEventPool.Free(last);
        last = before;
        --runs;
    }
    if (runs < 2)
    {
        FreeEvents(first);
        return true;
    }

    // Neighbours in contour order.
    ZR_Sweep_Event* prev = last;
    for (ZR_Sweep_Event* e = first; e; prev = e, e = e->mNext)
        e->mNeighbourA = prev->mVertexB;
    for (ZR_Sweep_Event* e = first; e; e = e->mNext)
        e->mNeighbourB = (e->mNext ? e->mNext : first)->mVertexA;

    // Runs whose width is negligible beside both edges that leave them
    // become single vertices; a run's right neighbour is then the vertex the
    // next run kept.
    bool collapsed = false;
    for (ZR_Sweep_Event* e = first; e; e = e->mNext)
    {
        if (e->mVertexA.mPoint == e->mVertexB.mPoint)
            continue;
        double du = U(e->mVertexA) - U(e->mVertexB);
        const double span2 = kPointSpan * kPointSpan;
        if (du * du <= span2 * Length2(e->mVertexA, e->mNeighbourA) &&
            du * du <= span2 * Length2(e->mVertexB, e->mNeighbourB))
        {
            e->mVertexA = e->mVertexB;
            collapsed = true;
        }
    }
    for (ZR_Sweep_Event* e = first; e && collapsed; e = e->mNext)
        e->mNeighbourB = (e->mNext ? e->mNext : first)->mVertexA;
    for (ZR_Sweep_Event* e = first; e; e = e->mNext)
    {
        bool aboveA = V(e->mNeighbourA) > V(e->mVertexA);
        bool aboveB = V(e->mNeighbourB) > V(e->mVertexB);
        e->mKind = aboveA && aboveB ? 3 : (aboveA ? 1 : (aboveB ? 2 : 0));

        auto exchange = [&]
        {
            std::swap(e->mVertexA, e->mVertexB);
            std::swap(e->mNeighbourA, e->mNeighbourB);
        };
        const ZR_Vertex_Ref& pA = e->mVertexA;
        const ZR_Vertex_Ref& pB = e->mVertexB;
        const ZR_Vertex_Ref& nA = e->mNeighbourA;
        const ZR_Vertex_Ref& nB = e->mNeighbourB;
        if (U(pA) == U(pB))
        {
            if (e->mKind == 1 || e->mKind == 2)
            {
                e->mKind = 4;
                if (V(nA) > V(nB))
                    exchange();
            }
            else if (e->mKind == 0)
            {
                if ((U(nB) - U(pB)) * (V(nA) - V(pA)) > (U(nA) - U(pA)) * (V(nB) - V(pB)))
                    exchange();
            }
            else if ((U(nA) - U(pA)) * (V(nB) - V(pB)) > (U(nB) - U(pB)) * (V(nA) - V(pA)))
                exchange();
        }
        else if (U(pA) > U(pB))
        {
            exchange();
            if (e->mKind == 1)
                e->mKind = 2;
            else if (e->mKind == 2)
                e->mKind = 1;
        }
    }

    if (tail)
        tail->mNext = first;
    else
        head = first;
    tail = last;
    return true;
}

// Stable merge sort of the event list by the v of vertex A, then by kind:
// the runs already in order are merged into sorted lists of about doubling
// length kept in a few slots, so that the list is walked in order and merged
// close to where it was last touched.
template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::SortEvents()
{
    auto merge = [this](ZR_Sweep_Event* a, ZR_Sweep_Event* b)
    {
        ZR_Sweep_Event* head = nullptr;
        ZR_Sweep_Event** tail = &head;
        while (a && b)
        {
            double va = V(a->mVertexA), vb = V(b->mVertexA);
            // Ties keep the earlier list first.
            if (vb < va || (vb == va && b->mKind < a->mKind))
            {
                *tail = b;
                b = b->mNext;
            }
            else
            {
                *tail = a;
                a = a->mNext;
            }
            tail = &(*tail)->mNext;
        }
        *tail = a ? a : b;
        return head;
    };
    // Whether b comes before a.
    auto before = [this](const ZR_Sweep_Event* b, const ZR_Sweep_Event* a)
    {
        double va = V(a->mVertexA), vb = V(b->mVertexA);
        return vb < va || (vb == va && b->mKind < a->mKind);
    };
    ZR_Sweep_Event* slots[32] = {};
    ZR_Sweep_Event* e = mInfo->mEvents;
    while (e)
    {
        // The longest run from e that is in order, or strictly in reverse
        // order (reversed, which keeps the sort stable): a contour rises and
        // falls through long runs of its vertices.
        ZR_Sweep_Event* run = e;
        ZR_Sweep_Event* end = e;
        if (end->mNext && before(end->mNext, end))
        {
            ZR_Sweep_Event* reversed = nullptr;
            ZR_Sweep_Event* next = e;
            do
            {
                end = next;
                next = next->mNext;
                end->mNext = reversed;
                reversed = end;
            } while (next && before(next, end));
            run = reversed;
            e->mNext = nullptr;
            e = next;
        }
        else
        {
            while (end->mNext && !before(end->mNext, end))
                end = end->mNext;
            e = end->mNext;
            end->mNext = nullptr;
        }
        int k = 0;
        for (; k < 31 && slots[k]; ++k)
        {
            run = merge(slots[k], run);
            slots[k] = nullptr;
        }
        slots[k] = slots[k] ? merge(slots[k], run) : run;
    }
    ZR_Sweep_Event* list = nullptr;
    for (int k = 0; k < 32; ++k)
        if (slots[k])
            list = list ? merge(slots[k], list) : slots[k];
    mInfo->mEvents = list;
}

// ---------------------------------------------------------------------------
// Chains and boundaries

template <int kAxisU, int kAxisV>
void Sweep<kAxisU, kAxisV>::Push(ZR_Boundary* b, const ZR_Vertex_Ref& v, bool setLower)
{
    ZR_Vertex_Ref copy = v;
    if (!b->mChain || b->mChain->mVertex.mPoint != copy.mPoint)
    {
        ZR_Chain_Node* node = mNodePool.New();
        if (!node)
        {
            mFailed = true;
            return;
        }
        node->mVertex = copy;
        node->mNext = b->mChain;
        b->mChain = node;
    }
    if (setLower)
        b->mLower = copy;
}

template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::Pop(ZR_Boundary* b)
{
    ZR_Chain_Node* top = b->mChain;
    b->mChain = top->mNext;
    mNodePool.Free(top);
}

template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::SetTop(ZR_Boundary* b, const ZR_Vertex_Ref& v)
{
    if (b->mChain)
        b->mChain->mVertex = v;
    else
        Push(b, v, false);
}

template <int kAxisU, int kAxisV>
void Sweep<kAxisU, kAxisV>::EmitChain(ZR_Boundary* b, const ZR_Vertex_Ref& p, bool right, bool fan)
{
    for (;;)
    {
        // Cut the ears that p makes with this side's pending vertices.
        while (HasTwo(b))
        {
            const ZR_Vertex_Ref& t = b->mChain->mVertex;
            const ZR_Vertex_Ref& s = b->mChain->mNext->mVertex;
            double a, c;
            if (V(t) != V(s))
            {
                a = (U(p) - U(t)) * (V(t) - V(s));
                c = (V(p) - V(t)) * (U(t) - U(s));
            }
            else
            {
                a = U(s);
                c = U(t);
            }
            if (right ? a > c : c > a)
                break;
            Report(p, t, s);
            Pop(b);
        }
        if (HasTwo(b))
            return;

        // Fan p over the partner side's pending vertices.
        ZR_Boundary* o = right ? b->mPrev : b->mNext;
        if (fan && o && HasTwo(o))
        {
            ZR_Vertex_Ref o0 = o->mChain->mVertex;
            while (HasTwo(o))
            {
                Report(p, o->mChain->mVertex, o->mChain->mNext->mVertex);
                Pop(o);
            }
            o->mChain->mVertex = o0;
            SetTop(b, o0);
        }

        // A closed pair beside this side is dropped: this side takes over the
        // chain of the boundary beyond it, and p is cut against that chain
        // too, since its pending vertices may now be ears.
        o = right ? b->mPrev : b->mNext;
        if (!o || !IsClosed(o))
            return;
        ZR_Boundary* beyond = right ? o->mPrev : o->mNext;
        if (!beyond)
            return;
        FreeChain(b->mChain);
        b->mChain = beyond->mChain;
        beyond->mChain = nullptr;
        Remove(o);
        Remove(beyond);
    }
}

template <int kAxisU, int kAxisV> ZR_Boundary* Sweep<kAxisU, kAxisV>::NewBoundary(int32_t side)
{
    ZR_Boundary* b = mBoundaryPool.New();
    if (!b)
    {
        mFailed = true;
        return nullptr;
    }
    b->mSide = side;
    return b;
}

template <int kAxisU, int kAxisV> ZR_Boundary* Sweep<kAxisU, kAxisV>::FindUpper(const ZR_Vertex_Ref& v) const
{
    for (ZR_Boundary* b = mInfo->mBoundaries; b; b = b->mNext)
        if (b->mUpper.mPoint == v.mPoint)
            return b;
    return nullptr;
}

template <int kAxisU, int kAxisV>
void Sweep<kAxisU, kAxisV>::InsertBefore(ZR_Boundary* b, ZR_Boundary* before)
{
    b->mNext = before;
    b->mPrev = before->mPrev;
    if (before->mPrev)
        before->mPrev->mNext = b;
    else
        mInfo->mBoundaries = b;
    before->mPrev = b;
}

template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::Append(ZR_Boundary* b)
{
    b->mNext = nullptr;
    b->mPrev = nullptr;
    if (!mInfo->mBoundaries)
    {
        mInfo->mBoundaries = b;
        return;
    }
    ZR_Boundary* last = mInfo->mBoundaries;
    while (last->mNext)
        last = last->mNext;
    last->mNext = b;
    b->mPrev = last;
}

template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::Unlink(ZR_Boundary* b)
{
    if (b->mPrev)
        b->mPrev->mNext = b->mNext;
    else
        mInfo->mBoundaries = b->mNext;
    if (b->mNext)
        b->mNext->mPrev = b->mPrev;
    b->mNext = b->mPrev = nullptr;
}

template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::Remove(ZR_Boundary* b)
{
    Unlink(b);
    FreeChain(b->mChain);
    mBoundaryPool.Free(b);
}

// Frees a boundary that was never put in the list.
template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::Discard(ZR_Boundary* b)
{
    FreeChain(b->mChain);
    mBoundaryPool.Free(b);
}

// ---------------------------------------------------------------------------
// Predicates

template <int kAxisU, int kAxisV>
bool Sweep<kAxisU, kAxisV>::IsLeftOfBoundary(const ZR_Boundary* b, const ZR_Vertex_Ref& vertex,
                                             const ZR_Vertex_Ref& neighbour, bool inclusive) const
{
    if (IsClosed(b))
        return false;
    const ZR_Vertex_Ref& t = Top(b);
    const ZR_Vertex_Ref& w = b->mUpper;
    double vv = V(vertex), vu = U(vertex);
    double tu = U(t), tv = V(t), wu = U(w), wv = V(w);
    double su = wu - tu, sv = wv - tv; // the boundary's segment
    auto neighbourDecides = [&]
    {
        double nu = U(neighbour) - vu, nv = V(neighbour) - vv;
        double lhs = nv * su;
        double rhs = nu * sv;
        if (lhs > rhs)
            return true;
        // Inclusive: also when the vertex's edge is parallel to the segment
        // within the tolerance.
        double d = lhs - rhs;
        return inclusive && d * d < kOnLine * kOnLine * (su * su + sv * sv) * (nu * nu + nv * nv);
    };
    if (vv != tv && vv != wv)
    {
        double c = (vv - tv) * su - (vu - tu) * sv;
        double near = kOnLine * (su * su + sv * sv);
        if (c > near)
            return true;
        if (c < -near)
            return false;
        return neighbourDecides();
    }
    double eu = vv == wv ? wu : tu;
    if (eu > vu)
        return true;
    if (eu < vu)
        return false;
    return neighbourDecides();
}

template <int kAxisU, int kAxisV>
ZR_Point Sweep<kAxisU, kAxisV>::BoundaryPointAt(const ZR_Boundary* b, const ZR_Sweep_Event* event) const
{
    const ZR_Point& t = *Top(b).mPoint;
    const ZR_Point& w = *b->mUpper.mPoint;
    double tv = V(t), wv = V(w);
    if (tv == wv)
        return w;
    double f = (V(event->mVertexA) - tv) / (wv - tv);
    return ZR_Point{float(t.x + f * (double(w.x) - t.x)), float(t.y + f * (double(w.y) - t.y)),
                    float(t.z + f * (double(w.z) - t.z))};
}

template <int kAxisU, int kAxisV>
ZR_Sweep_Event* Sweep<kAxisU, kAxisV>::NewCrossingEvent(const ZR_Point& point)
{
    ZR_Sweep_Event* e = mEventPool.New();
    if (!e)
    {
        mFailed = true;
        return nullptr;
    }
    e->mKind = 5;
    e->mOwnPoint = point;
    e->mOwn.mPoint = &e->mOwnPoint;
    e->mOwn.mIndex = --mInfo->mNextSyntheticIndex;
    e->mVertexA = e->mOwn;
    e->mVertexB = e->mOwn;
    return e;
}

// A computed vertex where the current event's run passes boundary b; kept
// on the spent list until the sweep ends.
template <int kAxisU, int kAxisV>
ZR_Sweep_Event* Sweep<kAxisU, kAxisV>::SpentCrossingOn(const ZR_Boundary* b, const ZR_Sweep_Event* event)
{
    if (mTrial)
    {
        // A run passing a boundary meets its edge.
        Meeting();
        return nullptr;
    }
    if (IsClosed(b))
    {
        mFailed = true;
        return nullptr;
    }
    ZR_Sweep_Event* x = NewCrossingEvent(BoundaryPointAt(b, event));
    if (!x)
        return nullptr;
    x->mNext = mInfo->mSpentCrossings;
    mInfo->mSpentCrossings = x;
    return x;
}

template <int kAxisU, int kAxisV>
bool Sweep<kAxisU, kAxisV>::EdgesMeet(const ZR_Vertex_Ref& a0, const ZR_Vertex_Ref& a1, const ZR_Vertex_Ref& b0,
                                      const ZR_Vertex_Ref& b1) const
{
    struct P
    {
        double u, v;
    };
    const P pa0{U(a0), V(a0)}, pa1{U(a1), V(a1)}, pb0{U(b0), V(b0)}, pb1{U(b1), V(b1)};
    // Bounds apart by more than a tolerance taken without a square root
    // (the sum of the edges' spans in place of their lengths) first.
    {
        const double au0 = std::min(pa0.u, pa1.u), au1 = std::max(pa0.u, pa1.u);
        const double av0 = std::min(pa0.v, pa1.v), av1 = std::max(pa0.v, pa1.v);
        const double bu0 = std::min(pb0.u, pb1.u), bu1 = std::max(pb0.u, pb1.u);
        const double bv0 = std::min(pb0.v, pb1.v), bv1 = std::max(pb0.v, pb1.v);
        const double size =
            std::max(std::max(std::max(std::fabs(au0), std::fabs(au1)), std::max(std::fabs(av0), std::fabs(av1))),
                     std::max(std::max(std::fabs(bu0), std::fabs(bu1)), std::max(std::fabs(bv0), std::fabs(bv1))));
        const double wide = kTrialNear * std::max(au1 - au0 + av1 - av0, bu1 - bu0 + bv1 - bv0) + kRounding * size;
        if (au1 + wide < bu0 || bu1 + wide < au0 || av1 + wide < bv0 || bv1 + wide < av0)
            return false;
    }
    auto pad = [](const P& p, const P& q)
    {
        const double du = q.u - p.u, dv = q.v - p.v;
        const double size = std::max(std::max(std::fabs(p.u), std::fabs(p.v)), std::max(std::fabs(q.u), std::fabs(q.v)));
        return kTrialNear * std::sqrt(du * du + dv * dv) + kRounding * size;
    };
    const double tol = std::max(pad(pa0, pa1), pad(pb0, pb1));
    if (std::max(pa0.u, pa1.u) + tol < std::min(pb0.u, pb1.u) || std::max(pb0.u, pb1.u) + tol < std::min(pa0.u, pa1.u) ||
        std::max(pa0.v, pa1.v) + tol < std::min(pb0.v, pb1.v) || std::max(pb0.v, pb1.v) + tol < std::min(pa0.v, pa1.v))
        return false;
    auto distance2 = [](const P& p, const P& a, const P& b)
    {
        const double du = b.u - a.u, dv = b.v - a.v, wu = p.u - a.u, wv = p.v - a.v;
        const double length2 = du * du + dv * dv;
        double t = length2 > 0.0 ? (du * wu + dv * wv) / length2 : 0.0;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        const double eu = wu - t * du, ev = wv - t * dv;
        return eu * eu + ev * ev;
    };
    const ZR_Point* ea[2] = {a0.mPoint, a1.mPoint};
    const ZR_Point* eb[2] = {b0.mPoint, b1.mPoint};
    const P* qa[2] = {&pa0, &pa1};
    const P* qb[2] = {&pb0, &pb1};
    bool shared = false;
    for (int k = 0; k < 2; ++k)
    {
        const bool bShared = eb[k] == ea[0] || eb[k] == ea[1];
        const bool aShared = ea[k] == eb[0] || ea[k] == eb[1];
        shared = shared || aShared || bShared;
        if (!bShared && distance2(*qb[k], pa0, pa1) <= tol * tol)
            return true;
        if (!aShared && distance2(*qa[k], pb0, pb1) <= tol * tol)
            return true;
    }
    if (shared)
        return false;
    auto side = [](const P& p, const P& s0, const P& s1)
    { return (s1.u - s0.u) * (p.v - s0.v) - (s1.v - s0.v) * (p.u - s0.u) > 0.0; };
    return side(pb0, pa0, pa1) != side(pb1, pa0, pa1) && side(pa0, pb0, pb1) != side(pa1, pb0, pb1);
}

template <int kAxisU, int kAxisV>
void Sweep<kAxisU, kAxisV>::QueueCrossing(ZR_Boundary* a, ZR_Boundary* b, double lowA, double lowB)
{
    const ZR_Vertex_Ref& al = a->mLower;
    const ZR_Vertex_Ref& au = a->mUpper;
    const ZR_Vertex_Ref& bl = b->mLower;
    const ZR_Vertex_Ref& bu = b->mUpper;
    if (U(al) == U(bl) && V(al) == V(bl))
        return;
    if (U(au) == U(bu) && V(au) == V(bu))
        return;
    double dAu = U(au) - U(al), dAv = V(au) - V(al);
    double dBu = U(bu) - U(bl), dBv = V(bu) - V(bl);
    double det = dBu * dAv - dBv * dAu;
    double lengths2 = (dAu * dAu + dAv * dAv) * (dBu * dBu + dBv * dBv);
    if (det * det < kParallel * kParallel * lengths2)
        return;
    double wu = U(bl) - U(al), wv = V(bl) - V(al);
    double s = (wv * dBu - wu * dBv) / det;
    double t = (wv * dAu - wu * dAv) / det;
    if (s < lowA || t < lowB)
        return;
    if (IsSetPoint(au) ? !(s < 0.999999) : !(s <= 1.0))
        return;
    if (IsSetPoint(bu) ? !(t < 0.999999) : !(t <= 1.0))
        return;
    const ZR_Point& lp = *al.mPoint;
    const ZR_Point& up = *au.mPoint;
    ZR_Point x{float(lp.x + s * (double(up.x) - lp.x)), float(lp.y + s * (double(up.y) - lp.y)),
               float(lp.z + s * (double(up.z) - lp.z))};
    double xv = V(x);
    if (xv < V(Top(a)) || xv < V(Top(b)))
        return;

    // Queue the crossing in sweep order: after the events below it and the
    // crossings at its level, but before the crossing that ends either edge.
    double level = kCrossingLevel * std::sqrt(std::max(dAu * dAu + dAv * dAv, dBu * dBu + dBv * dBv));
    ZR_Sweep_Event** at = &mInfo->mEvents;
    while (*at && V((*at)->mVertexA) + level < xv)
        at = &(*at)->mNext;
    while (*at && (*at)->mKind == 5 && V((*at)->mVertexA) <= xv)
    {
        ZR_Sweep_Event* e = *at;
        if (e->mOwn.mIndex == au.mIndex || e->mOwn.mIndex == bu.mIndex)
            break;
        if (e->mNeighbourA.mIndex == bu.mIndex && e->mNeighbourB.mIndex == au.mIndex &&
            e->mOwnPoint.x == x.x && e->mOwnPoint.y == x.y && e->mOwnPoint.z == x.z)
            return;
        at = &e->mNext;
    }
    // Edges in exact arithmetic cross at most once per pair; more crossings
    // than that mean rounding keeps reordering edges through one point.
    if (--mCrossingBudget < 0)
    {
        mFailed = true;
        return;
    }
    ZR_Sweep_Event* e = NewCrossingEvent(x);
    if (!e)
        return;
    e->mNeighbourA = bu;
    e->mNeighbourB = au;
    e->mNext = *at;
    *at = e;
    a->mUpper = e->mOwn;
    b->mUpper = e->mOwn;
}

// ---------------------------------------------------------------------------
// Handling by kind

template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::HandlePassThrough(ZR_Sweep_Event* e)
{
    ZR_Boundary* b = FindUpper(e->mVertexA);
    if (!b)
    {
        mFailed = true;
        return;
    }
    Emit(b, e->mVertexA);
    Push(b, e->mVertexB, true);
    b->mUpper = e->mNeighbourB;

    // Boundaries that meet at one point keep their edges ordered left to
    // right.
    auto leftOfOrder = [this](const ZR_Boundary* l, const ZR_Boundary* r)
    {
        // True when the edge of l leaves the common point right of r's.
        const ZR_Vertex_Ref& t = Top(r);
        return (V(l->mUpper) - V(t)) * (U(r->mUpper) - U(t)) < (V(r->mUpper) - V(t)) * (U(l->mUpper) - U(t));
    };
    auto sameTop = [this](const ZR_Boundary* l, const ZR_Boundary* r)
    { return l->mChain && r->mChain && U(Top(l)) == U(Top(r)) && V(Top(l)) == V(Top(r)); };
    // The boundaries whose tops meet there form one group; an edge that
    // reached the point earlier can leave it on the far side of edges that
    // arrive later, so the whole group is put back in order.
    ZR_Boundary* first = b;
    while (first->mPrev && !IsClosed(first->mPrev) && sameTop(first->mPrev, b))
        first = first->mPrev;
    ZR_Boundary* last = b;
    while (last->mNext && !IsClosed(last->mNext) && sameTop(b, last->mNext))
        last = last->mNext;
    for (bool swapped = first != last; swapped;)
    {
        swapped = false;
        for (ZR_Boundary* p = first; p != last; p = p->mNext)
            if (leftOfOrder(p, p->mNext))
            {
                std::swap(p->mUpper, p->mNext->mUpper);
                std::swap(p->mLower, p->mNext->mLower);
                swapped = true;
            }
    }
    CheckCrossing(first->mPrev, first, 1e-6, 0.0);
    CheckCrossing(last, last->mNext, 0.0, 1e-6);
}

template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::HandleRunRightUp(ZR_Sweep_Event* e)
{
    ZR_Boundary* b = FindUpper(e->mVertexA);
    if (!b)
    {
        mFailed = true;
        return;
    }
    const ZR_Vertex_Ref* cur = &e->mVertexA;
    while (b->mNext && !mFailed)
    {
        Emit(b, *cur);
        Push(b, *cur, true);
        ZR_Boundary* n = b->mNext;
        if (!n)
            break;
        if (IsClosed(n))
        {
            b = n;
            continue;
        }
        if (IsLeftOfBoundary(n, e->mVertexB, e->mNeighbourB, true))
        {
            if (b->mSide == 0)
                Emit(b, e->mVertexB);
            Push(b, e->mVertexB, true);
            b->mUpper = e->mNeighbourB;
            CheckCrossing(b->mPrev, b, 1e-6, 0.0);
            CheckCrossing(b, b->mNext, 0.0, 1e-6);
            return;
        }
        ZR_Sweep_Event* x = SpentCrossingOn(n, e);
        if (!x)
            return;
        if (b->mSide == 0)
        {
            Emit(b, x->mOwn);
            EmitChain(n, x->mOwn, true, true);
            SetTop(b, x->mOwn);
            SetTop(n, x->mOwn);
        }
        else
            Push(b, x->mOwn, false);
        cur = &x->mOwn;
        b->mUpper = n->mUpper;
        b->mLower = n->mLower;
        n->mUpper = e->mNeighbourB;
        CheckCrossing(b->mPrev, b);
        b = n;
    }
    if (mFailed)
        return;
    EmitChain(b, *cur, true, true);
    Push(b, *cur, true);
    Push(b, e->mVertexB, true);
    b->mUpper = e->mNeighbourB;
    CheckCrossing(b->mPrev, b);
}

template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::HandleRunLeftUp(ZR_Sweep_Event* e)
{
    ZR_Boundary* b = FindUpper(e->mVertexB);
    if (!b)
    {
        mFailed = true;
        return;
    }
    const ZR_Vertex_Ref* cur = &e->mVertexB;
    while (b->mPrev && !mFailed)
    {
        Emit(b, *cur);
        Push(b, *cur, true);
        ZR_Boundary* n = b->mPrev;
        if (!n)
            break;
        if (IsClosed(n))
        {
            b = n;
            continue;
        }
        if (!IsLeftOfBoundary(n, e->mVertexA, e->mNeighbourA, true))
        {
            if (b->mSide == 1)
                Emit(b, e->mVertexA);
            Push(b, e->mVertexA, true);
            b->mUpper = e->mNeighbourA;
            CheckCrossing(b->mPrev, b, 1e-6, 0.0);
            CheckCrossing(b, b->mNext, 0.0, 1e-6);
            return;
        }
        ZR_Sweep_Event* x = SpentCrossingOn(n, e);
        if (!x)
            return;
        if (b->mSide == 1)
        {
            Emit(b, x->mOwn);
            EmitChain(n, x->mOwn, false, true);
            SetTop(b, x->mOwn);
            SetTop(n, x->mOwn);
        }
        else
            Push(b, x->mOwn, false);
        cur = &x->mOwn;
        b->mUpper = n->mUpper;
        b->mLower = n->mLower;
        n->mUpper = e->mNeighbourA;
        CheckCrossing(b, b->mNext);
        b = n;
    }
    if (mFailed)
        return;
    EmitChain(b, *cur, false, true);
    Push(b, *cur, true);
    Push(b, e->mVertexA, true);
    b->mUpper = e->mNeighbourA;
    CheckCrossing(b, b->mNext);
}

template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::HandleBottom(ZR_Sweep_Event* e)
{
    const ZR_Vertex_Ref& A = e->mVertexA;
    const ZR_Vertex_Ref& B = e->mVertexB;
    ZR_Boundary* L = NewBoundary(0);
    ZR_Boundary* R = L ? NewBoundary(1) : nullptr;
    if (!R)
    {
        mBoundaryPool.Free(L);
        return;
    }
    Push(L, A, true);
    L->mUpper = e->mNeighbourA;
    R->mUpper = e->mNeighbourB;

    auto finishAlone = [&]
    {
        Push(R, A, true);
        if (U(A) != U(B))
            Push(R, B, true);
        CheckCrossing(L, R);
    };
    if (!mInfo->mBoundaries)
    {
        if (mNonzero && !BottomSeparates(nullptr, e))
        {
            Discard(L);
            Discard(R);
            Meeting();
            return;
        }
        Append(L);
        Append(R);
        finishAlone();
        return;
    }
    ZR_Boundary* b = mInfo->mBoundaries;
    for (; b; b = b->mNext)
        if (!IsClosed(b) && IsLeftOfBoundary(b, A, e->mNeighbourA, false))
            break;
    if (mNonzero && !BottomSeparates(b, e))
    {
        Discard(L);
        Discard(R);
        Meeting();
        return;
    }
    if (!b)
    {
        Append(L);
        Append(R);
        CheckCrossing(L->mPrev, L);
        finishAlone();
        return;
    }
    CheckCrossing(b->mPrev, L);
    ZR_Boundary* start = R;
    if (b->mSide == 0)
    {
        // Outside every region: a new region opens.
        InsertBefore(L, b);
        InsertBefore(R, b);
    }
    else
    {
        // Inside the region of a and b: the region splits.
        ZR_Boundary* a = b->mPrev;
        if (!a)
        {
            Discard(L);
            Discard(R);
            mFailed = true;
            return;
        }
        if (!IsClosed(a))
        {
            L->mSide = 1;
            R->mSide = 0;
            ZR_Vertex_Ref ta = Top(a);
            ZR_Vertex_Ref tb = Top(b);
            EmitChain(a, A, false, false);
            EmitChain(b, A, true, false);
            if (!HasTwo(a))
            {
                SetTop(a, ta);
                a->mLower = ta;
                Push(R, tb, true);
            }
            else
            {
                R->mChain = a->mChain;
                a->mChain = nullptr;
                Push(a, ta, true);
            }
            if (!HasTwo(b))
            {
                SetTop(L, ta);
                L->mLower = ta;
            }
            else
                std::swap(L->mChain, b->mChain);
            SetTop(b, tb);
            b->mLower = tb;
            InsertBefore(L, b);
            InsertBefore(R, b);
            Push(L, A, true);
        }
        else
        {
            // The bottom reopens the closed pair left of b.
            ZR_Boundary* a2 = a->mPrev;
            Discard(L);
            Discard(R);
            if (!a2)
            {
                mFailed = true;
                return;
            }
            Emit(a2, A);
            Push(a2, A, true);
            a2->mUpper = e->mNeighbourA;
            Emit(a, A);
            a->mUpper = e->mNeighbourB;
            CheckCrossing(a2->mPrev, a2);
            start = a;
        }
    }
    RunWalk(start, e);
}

// The bottom's run from vertex A to vertex B, passing the live boundaries it
// crosses.
template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::RunWalk(ZR_Boundary* c, ZR_Sweep_Event* e)
{
    const ZR_Vertex_Ref& A = e->mVertexA;
    const ZR_Vertex_Ref& B = e->mVertexB;
    const ZR_Vertex_Ref* cur = &A;
    bool first = true;
    while (!mFailed)
    {
        if (!first)
            Emit(c, *cur);
        first = false;
        ZR_Boundary* n = c->mNext;
        if (!n)
        {
            Push(c, *cur, false);
            Push(c, B, true);
            c->mUpper = e->mNeighbourB;
            CheckCrossing(c->mPrev, c);
            return;
        }
        if (IsClosed(n))
        {
            c = n;
            continue;
        }
        if (!IsLeftOfBoundary(n, B, e->mNeighbourB, true))
        {
            ZR_Sweep_Event* x = SpentCrossingOn(n, e);
            if (!x)
                return;
            if (c->mSide == 0)
            {
                Report(Top(c), *cur, x->mOwn);
                Emit(c, x->mOwn);
                EmitChain(n, x->mOwn, true, true);
                SetTop(c, x->mOwn);
                SetTop(n, x->mOwn);
            }
            else
            {
                Push(c, *cur, true);
                Push(c, x->mOwn, false);
            }
            cur = &x->mOwn;
            c->mUpper = n->mUpper;
            c->mLower = n->mLower;
            n->mUpper = e->mNeighbourB;
            CheckCrossing(c->mPrev, c);
            c = n;
            continue;
        }
        if (c->mSide == 0 && U(A) != U(B))
        {
            Report(Top(c), *cur, B);
            Emit(c, B);
        }
        else
            Push(c, *cur, true);
        Push(c, B, true);
        c->mUpper = e->mNeighbourB;
        CheckCrossing(c->mPrev, c);
        CheckCrossing(c, n);
        return;
    }
}

template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::HandleTop(ZR_Sweep_Event* e)
{
    const ZR_Vertex_Ref& A = e->mVertexA;
    const ZR_Vertex_Ref& B = e->mVertexB;
    ZR_Boundary* b = FindUpper(A);
    if (!b || !b->mNext)
    {
        mFailed = true;
        return;
    }
    ZR_Boundary* c = b->mNext;
    while (c && IsClosed(c))
        c = c->mNext;
    if (c && c->mUpper.mPoint == B.mPoint)
    {
        if (b->mSide == 0)
        {
            // The region ends.
            Emit(b, A);
            if (U(A) != U(B))
                Report(Top(b), A, B);
            Emit(c, B);
            ZR_Boundary* before = b->mPrev;
            ZR_Boundary* after = c->mNext;
            while (b->mNext != c)
                Remove(b->mNext);
            Remove(b);
            Remove(c);
            CheckCrossing(before, after);
        }
        else
        {
            // Two regions merge; the closed pair stays until the merged
            // region's next vertex.
            Emit(b, A);
            Push(b, A, true);
            if (U(A) != U(B))
                Push(b, B, true);
            b->mUpper = ZR_Vertex_Ref{nullptr, -666};
            ZR_Boundary* m = b->mNext;
            if (!m)
            {
                mFailed = true;
                return;
            }
            Emit(m, B);
            Push(m, B, true);
            m->mUpper = ZR_Vertex_Ref{nullptr, -666};
            CheckCrossing(b->mPrev, m->mNext);
        }
        return;
    }
    if (!c || IsLeftOfBoundary(c, B, e->mNeighbourB, false))
    {
        mFailed = true;
        return;
    }

    // The top's run passes live boundaries before it reaches the one that
    // ends at vertex B.
    const ZR_Vertex_Ref* cur = nullptr;
    const ZR_Vertex_Ref* pending = nullptr;
    ZR_Boundary* d = nullptr;
    if (b->mSide == 0)
    {
        Emit(b, A);
        ZR_Boundary* n = b->mNext;
        if (!n)
        {
            mFailed = true;
            return;
        }
        ZR_Sweep_Event* x1 = SpentCrossingOn(n, e);
        if (!x1)
            return;
        Report(Top(b), A, x1->mOwn);
        cur = &x1->mOwn;
        d = b;
    }
    else
    {
        Emit(b, A);
        Push(b, A, true);
        ZR_Boundary* n = b->mNext;
        if (!n)
        {
            mFailed = true;
            return;
        }
        ZR_Sweep_Event* x1 = SpentCrossingOn(n, e);
        if (!x1)
            return;
        cur = &x1->mOwn;
        Push(b, x1->mOwn, false);
        b->mUpper = n->mUpper;
        b->mLower = n->mLower;
        ZR_Boundary* m = n->mNext;
        while (m && IsClosed(m))
            m = m->mNext;
        if (!m)
        {
            mFailed = true;
            return;
        }
        if (m->mUpper.mPoint == B.mPoint)
            pending = &B;
        else
        {
            ZR_Sweep_Event* x2 = SpentCrossingOn(m, e);
            if (!x2)
                return;
            pending = &x2->mOwn;
        }
        EmitChain(n, *cur, false, true);
        Report(Top(n), *cur, *pending);
        cur = pending;
        pending = nullptr;
        d = n;
    }
    ZR_Boundary* r = d->mNext;
    if (!r)
    {
        mFailed = true;
        return;
    }
    EmitChain(r, *cur, true, true);
    ZR_Vertex_Ref carriedUpper = r->mUpper;
    ZR_Vertex_Ref carriedLower = r->mLower;
    ZR_Boundary* x = r->mNext;
    Remove(d);
    Remove(r);
    if (cur->mPoint == B.mPoint)
    {
        // The run ended on the boundary right of the one it left; that
        // boundary took over the passed edge, which now has new neighbours.
        if (b != d)
        {
            CheckCrossing(b->mPrev, b);
            CheckCrossing(b, b->mNext);
        }
        return;
    }
    ZR_Boundary* firstPassed = x;
    for (; x && !mFailed; x = x->mNext)
    {
        if (IsClosed(x))
            continue;
        if (x->mUpper.mPoint == B.mPoint)
        {
            if (x->mSide == 0)
            {
                Emit(x, B);
                Push(x, B, true);
                Push(x, *cur, false);
                x->mUpper = carriedUpper;
                x->mLower = carriedLower;
            }
            else
            {
                Emit(x, B);
                Report(Top(x), *cur, B);
                if (x->mPrev && Top(x).mPoint == Top(x->mPrev).mPoint)
                    SetTop(x, *cur);
                else
                    Push(x, *cur, false);
                x->mUpper = carriedUpper;
                x->mLower = carriedLower;
                if (pending && x->mPrev)
                {
                    SetTop(x->mPrev, *cur);
                    Push(x->mPrev, *pending, false);
                }
            }
            // x now follows the carried edge, and each boundary the run
            // passed follows the edge of the one before it: any of them may
            // cross its new neighbours.
            if (b != d)
                CheckCrossing(b->mPrev, b);
            for (ZR_Boundary* p = firstPassed; p && p != x; p = p->mNext)
                CheckCrossing(p->mPrev, p);
            CheckCrossing(x->mPrev, x);
            CheckCrossing(x, x->mNext);
            return;
        }
        ZR_Sweep_Event* cx = SpentCrossingOn(x, e);
        if (!cx)
            return;
        if (x->mSide == 0)
            Emit(x, cx->mOwn);
        else
        {
            Emit(x, cx->mOwn);
            Report(Top(x), *cur, cx->mOwn);
            SetTop(x, *cur);
            if (pending && x->mPrev)
            {
                SetTop(x->mPrev, *cur);
                Push(x->mPrev, *pending, false);
            }
        }
        std::swap(x->mUpper, carriedUpper);
        std::swap(x->mLower, carriedLower);
        pending = cur;
        cur = &cx->mOwn;
    }
    mFailed = true;
}

template <int kAxisU, int kAxisV> void Sweep<kAxisU, kAxisV>::HandleCrossing(ZR_Sweep_Event* e)
{
    ZR_Boundary* b = FindUpper(e->mVertexA);
    ZR_Boundary* r = b ? b->mNext : nullptr;
    while (r && IsClosed(r))
        r = r->mNext;
    if (!r)
    {
        mFailed = true;
        return;
    }
    const ZR_Vertex_Ref& x = e->mOwn;
    if (b->mSide == 0)
    {
        // The crossing pinches one region: it ends at x and a new one starts.
        Emit(b, x);
        EmitChain(r, x, true, true);
        SetTop(b, x);
        SetTop(r, x);
        b->mUpper = e->mNeighbourA;
        r->mUpper = e->mNeighbourB;
    }
    else
    {
        Emit(b, x);
        Push(b, x, false);
        b->mUpper = e->mNeighbourA;
        Emit(r, x);
        Push(r, x, false);
        r->mUpper = e->mNeighbourB;
    }
    std::swap(b->mLower, r->mLower);
    CheckCrossing(b->mPrev, b, 0.0, 0.0);
    CheckCrossing(r, r->mNext, 0.0, 0.0);
}

template <int kAxisU, int kAxisV> bool Sweep<kAxisU, kAxisV>::Run()
{
    int64_t edges = mSet->mPointCount;
    mCrossingBudget = edges * (edges - 1) / 2 + edges;
    if (mCrossingBudget > INT32_MAX / 2)
        mCrossingBudget = INT32_MAX / 2;
    if (mTrial)
    {
        try
        {
            mHeld.reserve(size_t(mSet->mPointCount > 0 ? mSet->mPointCount : 0) + 8);
            if (mNonzero)
            {
                mContourStarts.assign(1, 0);
                for (int32_t ci = 0; ci < mSet->mContourCount; ++ci)
                    mContourStarts.push_back(mContourStarts.back() + (mSet->mCounts[ci] > 0 ? mSet->mCounts[ci] : 0));
            }
        }
        catch (const std::bad_alloc&)
        {
            mMet = true;
            return false;
        }
    }
    if (!FindJunctions() || !BuildEvents())
    {
        mMet = mMet || mTrial;
        return false;
    }
    SortEvents();
    while (mInfo->mEvents && !mFailed)
    {
        ZR_Sweep_Event* e = mInfo->mEvents;
        mInfo->mEvents = e->mNext;
        e->mNext = nullptr;
        if (e->mKind == 5)
        {
            e->mNext = mInfo->mSpentCrossings;
            mInfo->mSpentCrossings = e;
        }
        switch (e->mKind)
        {
        case 0:
            HandleTop(e);
            break;
        case 1:
            HandleRunLeftUp(e);
            break;
        case 2:
            HandleRunRightUp(e);
            break;
        case 3:
            HandleBottom(e);
            break;
        case 4:
            HandlePassThrough(e);
            break;
        default:
            HandleCrossing(e);
            break;
        }
        if (e->mKind != 5)
            mEventPool.Free(e);
    }
    // Boundaries still open at the end mean part of the set was not filled.
    bool complete = !mFailed && !mInfo->mEvents && !mInfo->mBoundaries;
    if (mTrial)
    {
        // A trial that could not finish leaves the set to the exact road.
        if (!complete)
            mMet = true;
        else
            for (const Held& t : mHeld)
                mInfo->mOutput(&t.a.mPoint->x, &t.b.mPoint->x, &t.c.mPoint->x, &t.a.mIndex, &t.b.mIndex,
                               &t.c.mIndex, mContext);
    }
    // The lists' records go with the pools.
    mInfo->mEvents = nullptr;
    mInfo->mSpentCrossings = nullptr;
    mInfo->mBoundaries = nullptr;
    return complete;
}

// ---------------------------------------------------------------------------
// Dispatch

// The sweep for the set's processing axes (0 x, 1 y, any other z).
template <int kAxisU>
bool RunSweepOn(ZR_Contour_Set_Data* set, ZR_Contour_Processing_Info_S* info, void* context,
                int32_t indexBase, const Source* source, bool* met, bool nonzero)
{
    auto run = [&](auto&& sweep)
    {
        if (met)
            sweep.Trial(nonzero);
        bool complete = sweep.Run();
        if (met)
            *met = sweep.Met();
        return complete;
    };
    switch (info->mAxisV)
    {
    case 0:
        return run(Sweep<kAxisU, 0>(set, info, context, indexBase, source));
    case 1:
        return run(Sweep<kAxisU, 1>(set, info, context, indexBase, source));
    default:
        return run(Sweep<kAxisU, 2>(set, info, context, indexBase, source));
    }
}

// With met, the sweep takes the set on trial (Sweep::Trial) and says
// whether its edges met.
bool RunSweep(ZR_Contour_Set_Data* set, ZR_Contour_Processing_Info_S* info, void* context, int32_t indexBase,
              const Source* source, bool* met, bool nonzero)
{
    switch (info->mAxisU)
    {
    case 0:
        return RunSweepOn<0>(set, info, context, indexBase, source, met, nonzero);
    case 1:
        return RunSweepOn<1>(set, info, context, indexBase, source, met, nonzero);
    default:
        return RunSweepOn<2>(set, info, context, indexBase, source, met, nonzero);
    }
}

bool SweepAsIs(ZR_Contour_Set_Data* set, ZR_Contour_Processing_Info_S* info, ZR_Triangle_Output output,
               void* context, int32_t indexBase, const Source* source = nullptr, bool* met = nullptr,
               bool nonzero = false)
{
    info->mFillRule = set->mFillRule;
    info->mOutput = output;
    info->mUserContext = context;
    info->mNextSyntheticIndex = 0;
    return RunSweep(set, info, context, indexBase, source, met, nonzero);
}

// Fills the even-odd interior of a set whose edges meet through its traced
// form, reporting the set's own points wherever the traced contours keep
// them.
bool FillTraced(ZR_Contour_Set_Data* set, ZR_Contour_Processing_Info_S* info, ZR_Triangle_Output output,
                void* context, int32_t indexBase)
{
    std::vector<int32_t> sources;
    ZR_Contour_Set_Data* traced = ZR_Trace_Even_Odd(set, sources);
    if (!traced)
        return false;
    if (traced->mFillRule != 0)
    {
        // Past the tracing's work limit: the sweep fills the set as it is,
        // finding the crossings itself.
        delete traced;
        return SweepAsIs(set, info, output, context, indexBase);
    }
    bool complete = true;
    if (traced->mContourCount > 0)
    {
        Source source{set, &sources};
        complete = SweepAsIs(traced, traced->mProcessingInfo, output, context, indexBase, &source);
    }
    delete traced;
    return complete;
}

// Fills one set; indexBase is added to the vertex numbers of its points
// (the per-contour fills report the numbers of the whole set). Returns
// false when the fill stopped early.
bool FillSet(ZR_Contour_Set_Data* set, ZR_Triangle_Output output, void* context, int32_t indexBase)
{
    if (!set || set->mContourCount < 1 || !set->mPoints || !set->mCounts)
        return true;

    // (The normalization's copy of a set whose edges were found apart has
    // the points of a set that was not convex.)
    const bool copyOfSwept = set->mProcessingInfo && set->mProcessingInfo->mEdgesApart;
    if (set->mContourCount == 1 && set->mCounts[0] >= 3 && set->mCounts[0] <= set->mPointCount &&
        !copyOfSwept && ZR_Classify_Convexity(set->mCounts[0], set->mPoints) == 0)
    {
        // Strip fill of a convex contour, alternately from the front and the
        // back, keeping the contour's winding.
        ZR_Point* p = set->mPoints;
        int32_t n = set->mCounts[0];
        int32_t seq[3] = {0, 1, n - 1};
        int32_t front = 2, back = n - 2;
        for (int32_t i = 0; i < n - 2; ++i)
        {
            int32_t num[3] = {seq[0] + indexBase, seq[1] + indexBase, seq[2] + indexBase};
            if (i % 2 == 0)
                output(&p[seq[0]].x, &p[seq[1]].x, &p[seq[2]].x, &num[0], &num[1], &num[2], context);
            else
                output(&p[seq[0]].x, &p[seq[2]].x, &p[seq[1]].x, &num[0], &num[2], &num[1], context);
            int32_t next = (i % 2 == 0) ? front++ : back--;
            seq[0] = seq[1];
            seq[1] = seq[2];
            seq[2] = next;
        }
        return true;
    }

    if (set->mFillRule == 1)
    {
        ZR_Contour_Processing_Info_S* info = set->mNormalized ? nullptr : set->ProcessingInfo();
        if (info && info->mSelfIntersection != 1)
        {
            // The sweep takes the set on trial, as if its edges were apart and
            // each lay between zero and nonzero winding: then the even-odd
            // fill is the nonzero one, and the normalized set is a copy.
            if (info->mAxisU == -1)
                ZR_Choose_Axes(info, set->mPointCount, set->mPoints);
            ZR_Contour_Set_Data* copy =
                new (std::nothrow) ZR_Contour_Set_Data(set->mContourCount, set->mCounts, set->mPoints, true);
            ZR_Contour_Processing_Info_S* copied = copy ? copy->ProcessingInfo() : nullptr;
            if (!copied || (set->mPoints && !copy->mPoints))
            {
                delete copy;
                return false;
            }
            bool met = false;
            const bool complete = SweepAsIs(set, info, output, context, indexBase, nullptr, &met, true);
            if (!met)
            {
                if (info->mSelfIntersection == -1)
                    info->mSelfIntersection = 0;
                copied->mAxisU = info->mAxisU;
                copied->mAxisV = info->mAxisV;
                copied->mSelfIntersection = 0;
                copied->mEdgesApart = true;
                copy->AddRef();
                set->mNormalized = copy;
                return complete;
            }
            delete copy;
        }
        if (!set->mNormalized)
        {
            ZR_Contour_Set_Data* normalized = ZR_Normalize_Contours(set, 1);
            if (!normalized)
                return false;
            normalized->AddRef();
            set->mNormalized = normalized;
        }
        // A normalized set that kept fill rule 2 is not the nonzero area:
        // the normalization gave up, and what its set gives is not all.
        bool exact = set->mNormalized->mFillRule == 0;
        return FillSet(set->mNormalized, output, context, 0) && exact;
    }

    if (set->mFillRule == 2)
    {
        int32_t base = 0;
        int32_t firstContour = -1;
        ZR_Point firstNormal{};
        bool sameFacing = true;
        for (int32_t ci = 0; ci < set->mContourCount; ++ci)
        {
            int32_t count = set->mCounts[ci] > 0 ? set->mCounts[ci] : 0;
            if (base + count > set->mPointCount)
                break;
            if (count >= 3)
            {
                ZR_Point normal = ZR_Contour_Normal(count, set->mPoints + base);
                if (firstContour < 0)
                {
                    firstContour = ci;
                    firstNormal = normal;
                }
                else if (double(firstNormal.x) * normal.x + double(firstNormal.y) * normal.y +
                             double(firstNormal.z) * normal.z <=
                         0.0)
                {
                    sameFacing = false;
                    break;
                }
            }
            base += count;
        }
        if (firstContour < 0)
            return true;
        if (sameFacing)
        {
            bool complete = true;
            base = 0;
            for (int32_t ci = 0; ci < set->mContourCount; ++ci)
            {
                int32_t count = set->mCounts[ci] > 0 ? set->mCounts[ci] : 0;
                if (base + count > set->mPointCount)
                    break;
                if (count >= 3)
                {
                    ZR_Contour_Set_Data single(count, set->mPoints + base, false);
                    complete = FillSet(&single, output, context, indexBase + base) && complete;
                }
                base += count;
            }
            return complete;
        }
    }

    // Sweep fill of the even-odd interior.
    ZR_Contour_Processing_Info_S* info = set->ProcessingInfo();
    if (!info)
        return false;
    if (info->mAxisU == -1)
        ZR_Choose_Axes(info, set->mPointCount, set->mPoints);
    if (!info->mEdgesApart && !info->mTraced)
    {
        // The sweep follows edges exactly only while they do not meet: a set
        // whose edges cross, overlap, touch or pass near a vertex is traced
        // into contours that neither cross nor overlap first.
        // The sweep itself takes the set on trial, as if its edges were
        // apart, and reports its triangles only when none met.
        bool met = false;
        const bool complete = SweepAsIs(set, info, output, context, indexBase, nullptr, &met, false);
        if (met)
            return FillTraced(set, info, output, context, indexBase);
        info->mEdgesApart = true;
        return complete;
    }
    return SweepAsIs(set, info, output, context, indexBase);
}

} // namespace

void ZR_Free_Sweep_Lists(ZR_Contour_Processing_Info_S* info)
{
    // A sweep takes its records from pools of its own and empties the lists
    // when it ends; records left here were made by a caller one by one.
    if (!info)
        return;
    auto freeEvents = [](ZR_Sweep_Event* e)
    {
        while (e)
        {
            ZR_Sweep_Event* next = e->mNext;
            delete e;
            e = next;
        }
    };
    freeEvents(info->mEvents);
    info->mEvents = nullptr;
    freeEvents(info->mSpentCrossings);
    info->mSpentCrossings = nullptr;
    ZR_Boundary* b = info->mBoundaries;
    while (b)
    {
        ZR_Boundary* next = b->mNext;
        for (ZR_Chain_Node* node = b->mChain; node;)
        {
            ZR_Chain_Node* below = node->mNext;
            delete node;
            node = below;
        }
        delete b;
        b = next;
    }
    info->mBoundaries = nullptr;
}

void ZR_Process_Contours(ZR_Contour_Set_Data* set, ZR_Triangle_Output output, void* context, bool* complete)
{
    // A coordinate that is not finite has no place in the plane: such a set
    // is not filled at all.
    if (set && set->mPoints && !ZR_All_Finite(set->mPointCount, set->mPoints))
    {
        if (complete)
            *complete = false;
        return;
    }
    bool done = output ? FillSet(set, output, context, 0) : true;
    if (complete)
        *complete = done;
}

} // namespace Vyx::Tarvik
