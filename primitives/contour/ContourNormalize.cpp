#include "primitives/contour/ContourNormalize.h"

#include "primitives/contour/ContourEdgeSweep.h"
#include "primitives/contour/ContourGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vyx::Tarvik
{

bool ZR_Splice_Rings(ZR_Graph_Vertex* a, ZR_Graph_Vertex* b)
{
    for (ZR_Graph_Vertex* v = a;;)
    {
        if (v == b)
            return false;
        v = v->mRingNext;
        if (v == a)
            break;
    }
    ZR_Graph_Vertex* an = a->mRingNext;
    ZR_Graph_Vertex* bn = b->mRingNext;
    a->mRingNext = bn;
    bn->mRingPrev = a;
    b->mRingNext = an;
    an->mRingPrev = b;
    return true;
}

namespace
{

constexpr int32_t kTraced = 8;

// Work the normalization may spend (pairs of nearby edges tested, crossings
// found, grid entries filed and visited, ring steps), beyond which it gives
// up: kWorkBase plus kWorkPerEdge for each input edge. A set whose edges
// cross each other more than about 130,000 times, or a few thousand edges
// that all lie close together, reaches it.
constexpr int64_t kWorkBase = int64_t(1) << 25;
constexpr int64_t kWorkPerEdge = 256;
// Work of one pair of nearby input edges tested, and of one crossing found
// (its records, the splits and the classification of the pieces it makes).
constexpr int64_t kPairWork = 2;
constexpr int64_t kCrossingWork = 256;

// Two edges are parallel for the crossing search when the sine of their angle
// is below kParallelSine.
constexpr double kParallelSine = 1e-6;

// Segments filed by the cells of a uniform grid over their bounds, so that
// the searches for meeting edges and the classification rays look only at
// the segments nearby.
class SegmentGrid
{
public:
    struct Segment
    {
        double u0, v0, u1, v1;
        double pad; // margin around the segment that must share its cells
    };

    // Files the segments in about one cell per segment; false (nothing
    // filed) when that takes more than budget entries. Spends the entries.
    bool Build(const std::vector<Segment>& segments, int64_t budget, int64_t& spent)
    {
        mFirst.clear();
        mItems.clear();
        if (segments.empty())
            return true;
        double u0 = segments[0].u0, u1 = u0, v0 = segments[0].v0, v1 = v0;
        for (const Segment& g : segments)
        {
            u0 = std::min(u0, std::min(g.u0, g.u1) - g.pad);
            u1 = std::max(u1, std::max(g.u0, g.u1) + g.pad);
            v0 = std::min(v0, std::min(g.v0, g.v1) - g.pad);
            v1 = std::max(v1, std::max(g.v0, g.v1) + g.pad);
        }
        double cells = double(std::min<size_t>(segments.size(), size_t(1) << 22));
        double width = u1 - u0, height = v1 - v0;
        int64_t columns = 1, rows = 1;
        if (width > 0.0 && height > 0.0)
        {
            columns = std::clamp<int64_t>(int64_t(std::sqrt(cells * width / height)), 1, int64_t(cells));
            rows = std::clamp<int64_t>(int64_t(cells / double(columns)), 1, int64_t(cells));
        }
        else if (width > 0.0)
            columns = int64_t(cells);
        else if (height > 0.0)
            rows = int64_t(cells);
        mColumns = int32_t(columns);
        mRows = int32_t(rows);
        mU0 = u0;
        mV0 = v0;
        mCellU = width > 0.0 ? width / double(columns) : 1.0;
        mCellV = height > 0.0 ? height / double(rows) : 1.0;
        mPerCellU = 1.0 / mCellU;
        mPerCellV = 1.0 / mCellV;

        // Count, then file.
        mFirst.assign(size_t(mColumns) * size_t(mRows) + 1, 0);
        spent += int64_t(mFirst.size());
        for (const Segment& g : segments)
        {
            ForCells(g,
                     [&](size_t cell)
                     {
                         ++mFirst[cell + 1];
                         ++spent;
                     });
            if (spent > budget)
            {
                mFirst.clear();
                return false;
            }
        }
        for (size_t c = 1; c < mFirst.size(); ++c)
            mFirst[c] += mFirst[c - 1];
        mItems.resize(size_t(mFirst.back()));
        std::vector<int64_t> at(mFirst.begin(), mFirst.end() - 1);
        for (size_t i = 0; i < segments.size(); ++i)
            ForCells(segments[i], [&](size_t cell) { mItems[size_t(at[cell]++)] = int32_t(i); });
        return true;
    }

    // Calls f with every cell that the segment, widened by its margin,
    // passes through.
    template <typename F> void ForCells(const Segment& g, F&& f) const
    {
        double ua = g.u0, va = g.v0, ub = g.u1, vb = g.v1;
        if (va > vb)
        {
            std::swap(ua, ub);
            std::swap(va, vb);
        }
        int32_t r0 = Row(va - g.pad), r1 = Row(vb + g.pad);
        if (r0 == r1)
        {
            int32_t c0 = Column(std::min(ua, ub) - g.pad), c1 = Column(std::max(ua, ub) + g.pad);
            for (int32_t c = c0; c <= c1; ++c)
                f(size_t(r0) * size_t(mColumns) + size_t(c));
            return;
        }
        // A level segment widened by its margin can reach more than one row.
        const double slope = vb > va ? (ub - ua) / (vb - va) : 0.0;
        for (int32_t r = r0; r <= r1; ++r)
        {
            // The stretch of the segment within the row, widened.
            double lo = std::clamp(mV0 + r * mCellV - g.pad, va, vb);
            double hi = std::clamp(mV0 + (r + 1) * mCellV + g.pad, va, vb);
            double x0 = vb > va ? ua + (lo - va) * slope : ua;
            double x1 = vb > va ? ua + (hi - va) * slope : ub;
            int32_t c0 = Column(std::min(x0, x1) - g.pad), c1 = Column(std::max(x0, x1) + g.pad);
            for (int32_t c = c0; c <= c1; ++c)
                f(size_t(r) * size_t(mColumns) + size_t(c));
        }
    }

    int32_t Column(double u) const
    {
        double c = (u - mU0) * mPerCellU;
        return !(c > 0.0) ? 0 : (c >= mColumns ? mColumns - 1 : int32_t(c));
    }
    int32_t Row(double v) const
    {
        double r = (v - mV0) * mPerCellV;
        return !(r > 0.0) ? 0 : (r >= mRows ? mRows - 1 : int32_t(r));
    }
    int32_t Columns() const { return mColumns; }
    int32_t Rows() const { return mRows; }

    // The segments filed in the cell at (column, row).
    const int32_t* Begin(int32_t column, int32_t row) const
    {
        return mItems.data() + mFirst[size_t(row) * size_t(mColumns) + size_t(column)];
    }
    const int32_t* End(int32_t column, int32_t row) const
    {
        return mItems.data() + mFirst[size_t(row) * size_t(mColumns) + size_t(column) + 1];
    }
    const int32_t* Begin(size_t cell) const { return mItems.data() + mFirst[cell]; }
    const int32_t* End(size_t cell) const { return mItems.data() + mFirst[cell + 1]; }

private:
    double mU0 = 0.0, mV0 = 0.0, mCellU = 1.0, mCellV = 1.0, mPerCellU = 1.0, mPerCellV = 1.0;
    int32_t mColumns = 1, mRows = 1;
    std::vector<int64_t> mFirst; // cell c holds mItems[mFirst[c]] ... mItems[mFirst[c + 1] - 1]
    std::vector<int32_t> mItems;
};

class Normalizer
{
public:
    Normalizer(ZR_Contour_Set_Data* set, ZR_Contour_Processing_Info* info)
        : mSet(set), mInfo(info), mAxisU(info->mAxisU), mAxisV(info->mAxisV)
    {
    }
    ~Normalizer();

    ZR_Contour_Set_Data* Run();

    // Traces every set whose edges meet, also when each edge already lies
    // between the inside and the outside, and gives the source of each
    // traced point (ZR_Trace_Even_Odd).
    void TraceAll(std::vector<int32_t>* sources)
    {
        mTraceAll = true;
        mSources = sources;
    }

private:
    double U(const ZR_Graph_Vertex* v) const { return ZR_Coord(v->mPoint, mAxisU); }
    double V(const ZR_Graph_Vertex* v) const { return ZR_Coord(v->mPoint, mAxisV); }
    double U(const ZR_Point& p) const { return ZR_Coord(p, mAxisU); }
    double V(const ZR_Point& p) const { return ZR_Coord(p, mAxisV); }

    bool BuildGraph();
    bool FileInputs();
    void Candidates(size_t input, std::vector<int32_t>& near);
    template <typename F> void ForNearInputs(F&& pair);
    void FindMeetings();
    bool OverlapPair(ZR_Graph_Vertex* a, ZR_Graph_Vertex* b);
    void UnifyRingPoints();
    void JoinCoincidentPieces();
    bool FilePieces();
    void Classify(ZR_Graph_Edge* e);
    int32_t Crossing(const ZR_Graph_Edge* g, double mu, double mv, bool alongV, double& at) const;
    // Class of an edge by the windings on the near and far sides of its ray.
    static int32_t ClassOf(int32_t near, int32_t far)
    {
        return near != 0 && far != 0 ? 4 : (near != 0 ? 2 : (far != 0 ? 1 : 4));
    }
    // Whether the near side of an edge's ray (-u for a steep edge, +v for a
    // shallow one) is on the edge's left: the edge runs toward +v, or +u.
    bool Forward(const ZR_Graph_Edge* e, bool alongV) const
    {
        return alongV ? U(e->mEnd) > U(e->mStart) : V(e->mEnd) > V(e->mStart);
    }
    ZR_Contour_Set_Data* Trace();
    SegmentGrid::Segment SegmentOf(const ZR_Graph_Vertex* a, const ZR_Graph_Vertex* b) const;

    // Spends work; false (and the normalization gives up) past the limit.
    bool Spend(int64_t units)
    {
        mWork += units;
        if (mWork > mWorkLimit)
            mGaveUp = true;
        return !mGaveUp;
    }
    bool Stopped() const { return mFailed || mGaveUp; }

    bool OverlapInputs(const ZR_Graph_Vertex* a0, const ZR_Graph_Vertex* a1, const ZR_Graph_Vertex* b0,
                       const ZR_Graph_Vertex* b1) const;
    bool CrossInputs(const ZR_Graph_Vertex* a0, const ZR_Graph_Vertex* a1, const ZR_Graph_Vertex* b0,
                     const ZR_Graph_Vertex* b1, double& s, double& r, ZR_Point& x) const;
    bool OnInput(const ZR_Graph_Vertex* a0, const ZR_Graph_Vertex* a1, const ZR_Point& p, double& t) const;
    ZR_Graph_Vertex* SplitEdge(ZR_Graph_Edge* e, const ZR_Point& p);
    ZR_Graph_Vertex* SplitRangeAt(ZR_Graph_Vertex* from, ZR_Graph_Vertex* to, const ZR_Point& p);
    double ParamAlong(const ZR_Graph_Vertex* a, const ZR_Graph_Vertex* b, const ZR_Point& p) const;
    double ParamAlong(const ZR_Graph_Edge* e, const ZR_Point& p) const
    {
        return ParamAlong(e->mStart, e->mEnd, p);
    }
    bool SamePlace(const ZR_Graph_Vertex* a, const ZR_Graph_Vertex* b);
    static bool SameRing(const ZR_Graph_Edge* e, const ZR_Graph_Edge* f);
    static void JoinRings(ZR_Graph_Edge* e, ZR_Graph_Edge* f);
    bool Keep(const ZR_Graph_Edge* e) const
    {
        return e && (e->mClass0 == 1 || e->mClass0 == 2) && e->mClass1 == 3;
    }

    template <typename F> void ForEdges(ZR_Graph_Contour* c, F&& f)
    {
        for (ZR_Graph_Edge* e = c->mFirst->mOut;; e = e->mEnd->mOut)
        {
            f(e);
            if (Stopped() || e->mEnd == c->mFirst)
                break;
        }
    }

    ZR_Contour_Set_Data* mSet;
    ZR_Contour_Processing_Info* mInfo;
    int32_t mAxisU;
    int32_t mAxisV;
    ZR_Graph_Contour* mContours = nullptr;
    int32_t mEdgeCount = 0;
    int64_t mEdgeLimit = 0; // edges the splits may make at most
    bool mFailed = false;   // out of memory
    bool mGaveUp = false;   // past the work limit
    int64_t mWork = 0;
    int64_t mWorkLimit = 0;
    std::vector<ZR_Graph_Vertex*> mInputs; // the input edges by their first vertex, in contour order
    std::vector<SegmentGrid::Segment> mInputSegments;
    bool mInputsFiled = false;           // mGrid holds the input edges
    bool mMet = false;                   // some edges overlapped or crossed
    std::vector<ZR_Graph_Edge*> mPieces; // the edges after splitting, for the classification rays
    SegmentGrid mGrid;                   // files mInputs, then mPieces
    std::vector<uint32_t> mStamps;       // per filed segment: the last search that met it
    uint32_t mStamp = 0;
    std::vector<ZR_Graph_Edge*> mSplitMembers, mSplitNearStart, mSplitNearEnd; // scratch of SplitEdge
    bool mTraceAll = false;
    std::vector<int32_t>* mSources = nullptr;
};

Normalizer::~Normalizer()
{
    while (mContours)
    {
        ZR_Graph_Contour* c = mContours;
        mContours = c->mNext;
        ZR_Graph_Vertex* v = c->mFirst;
        while (v)
        {
            ZR_Graph_Edge* out = v->mOut;
            ZR_Graph_Vertex* next = out ? out->mEnd : nullptr;
            delete out;
            delete v;
            v = next == c->mFirst ? nullptr : next;
        }
        delete c;
    }
}

bool Normalizer::BuildGraph()
{
    ZR_Graph_Contour** tail = &mContours;
    int32_t base = 0;
    for (int32_t ci = 0; ci < mSet->mContourCount; ++ci)
    {
        int32_t count = mSet->mCounts[ci] > 0 ? mSet->mCounts[ci] : 0;
        if (base + count > mSet->mPointCount)
            break;
        const ZR_Point* pts = mSet->mPoints + base;
        base += count;
        if (count < 3)
            continue;
        auto sameUV = [&](const ZR_Point& a, const ZR_Point& b) { return U(a) == U(b) && V(a) == V(b); };
        int32_t begin = 0;
        while (count - begin > 2 && sameUV(pts[begin], pts[count - 1]))
            ++begin;
        if (count - begin <= 2)
            continue;

        // Distinct consecutive points become vertices, each with its outgoing
        // edge.
        ZR_Graph_Vertex* first = nullptr;
        ZR_Graph_Vertex* last = nullptr;
        int32_t vertices = 0;
        for (int32_t i = begin; i < count; ++i)
        {
            if (last && sameUV(last->mPoint, pts[i]))
                continue;
            ZR_Graph_Vertex* v = new (std::nothrow) ZR_Graph_Vertex();
            ZR_Graph_Edge* e = v ? new (std::nothrow) ZR_Graph_Edge() : nullptr;
            if (!e)
            {
                delete v;
                mFailed = true;
                break;
            }
            v->mPoint = pts[i];
            v->mIndex = base - count + i;
            v->mInputFirst = v;
            v->mOut = e;
            e->mStart = v;
            if (last)
            {
                last->mOut->mEnd = v;
                v->mIn = last->mOut;
            }
            else
                first = v;
            last = v;
            ++vertices;
        }
        if (first)
        {
            last->mOut->mEnd = first;
            first->mIn = last->mOut;
        }
        if (!first)
            continue;
        ZR_Graph_Contour* c = new (std::nothrow) ZR_Graph_Contour();
        if (!c)
            mFailed = true;
        if (mFailed || vertices < 3)
        {
            // Too few distinct points to bound an area (or no memory).
            for (ZR_Graph_Vertex* v = first; v;)
            {
                ZR_Graph_Vertex* next = v->mOut->mEnd;
                delete v->mOut;
                delete v;
                v = next == first ? nullptr : next;
            }
            delete c;
            if (mFailed)
                return false;
            continue;
        }
        c->mFirst = first;
        for (ZR_Graph_Vertex* v = first;;)
        {
            v->mInputLast = v->mOut->mEnd;
            ++mEdgeCount;
            v = v->mOut->mEnd;
            if (v == first)
                break;
        }
        *tail = c;
        tail = &c->mNext;
    }
    for (ZR_Graph_Contour* c = mContours; c; c = c->mNext)
        for (ZR_Graph_Vertex* v = c->mFirst;;)
        {
            mInputs.push_back(v);
            v = v->mOut->mEnd;
            if (v == c->mFirst)
                break;
        }
    return true;
}

SegmentGrid::Segment Normalizer::SegmentOf(const ZR_Graph_Vertex* a, const ZR_Graph_Vertex* b) const
{
    // The margin covers the tolerances of the edge tests along the edge and
    // the rounding of computed points, relative to the coordinates.
    double u0 = U(a), v0 = V(a), u1 = U(b), v1 = V(b);
    double length = std::sqrt((u1 - u0) * (u1 - u0) + (v1 - v0) * (v1 - v0));
    double size = std::max(std::max(std::fabs(u0), std::fabs(v0)), std::max(std::fabs(u1), std::fabs(v1)));
    return SegmentGrid::Segment{u0, v0, u1, v1, 1e-5 * length + 1e-6 * size};
}

bool Normalizer::FileInputs()
{
    std::vector<SegmentGrid::Segment>& segments = mInputSegments;
    segments.reserve(mInputs.size());
    for (const ZR_Graph_Vertex* v : mInputs)
        segments.push_back(SegmentOf(v, v->mInputLast));
    if (!mGrid.Build(segments, mWorkLimit, mWork))
        mGaveUp = true;
    mStamps.assign(mInputs.size(), 0);
    mStamp = 0;
    mInputsFiled = !mGaveUp;
    return !mGaveUp;
}

// The input edges after the given one (in contour order) that share a cell
// with it and whose bounds, widened by their margins, meet its own, in order.
void Normalizer::Candidates(size_t input, std::vector<int32_t>& near)
{
    near.clear();
    ++mStamp;
    const SegmentGrid::Segment& g = mInputSegments[input];
    auto low = [](double a, double b, double pad) { return std::min(a, b) - pad; };
    auto high = [](double a, double b, double pad) { return std::max(a, b) + pad; };
    const double u0 = low(g.u0, g.u1, g.pad), u1 = high(g.u0, g.u1, g.pad);
    const double v0 = low(g.v0, g.v1, g.pad), v1 = high(g.v0, g.v1, g.pad);
    mGrid.ForCells(g,
                   [&](size_t cell)
                   {
                       const int32_t* end = mGrid.End(cell);
                       for (const int32_t* j = mGrid.Begin(cell); j != end; ++j)
                           if (size_t(*j) > input && mStamps[size_t(*j)] != mStamp)
                           {
                               mStamps[size_t(*j)] = mStamp;
                               const SegmentGrid::Segment& h = mInputSegments[size_t(*j)];
                               if (high(h.u0, h.u1, h.pad) >= u0 && low(h.u0, h.u1, h.pad) <= u1 &&
                                   high(h.v0, h.v1, h.pad) >= v0 && low(h.v0, h.v1, h.pad) <= v1)
                                   near.push_back(*j);
                           }
                       mWork += 1 + (end - mGrid.Begin(cell));
                   });
    std::sort(near.begin(), near.end());
}

// Calls pair(a, b) for each input edge a (by its number in mInputs) and
// each later input edge b near it, in contour order: the order of a search
// over all pairs, without the pairs that cannot meet.
template <typename F> void Normalizer::ForNearInputs(F&& pair)
{
    std::vector<int32_t> near;
    for (size_t i = 0; i < mInputs.size() && !Stopped(); ++i)
    {
        Candidates(i, near);
        for (size_t k = 0; k < near.size() && Spend(kPairWork); ++k)
            pair(int32_t(i), near[k]);
    }
}

bool Normalizer::SamePlace(const ZR_Graph_Vertex* a, const ZR_Graph_Vertex* b)
{
    for (const ZR_Graph_Vertex* v = a;;)
    {
        ++mWork;
        if (v == b)
            return true;
        v = v->mRingNext;
        if (v == a)
            return false;
    }
}

bool Normalizer::SameRing(const ZR_Graph_Edge* e, const ZR_Graph_Edge* f)
{
    for (const ZR_Graph_Edge* g = e;;)
    {
        if (g == f)
            return true;
        g = g->mRingNext;
        if (g == e)
            return false;
    }
}

void Normalizer::JoinRings(ZR_Graph_Edge* e, ZR_Graph_Edge* f)
{
    if (SameRing(e, f))
        return;
    ZR_Graph_Edge* en = e->mRingNext;
    ZR_Graph_Edge* fn = f->mRingNext;
    e->mRingNext = fn;
    fn->mRingPrev = e;
    f->mRingNext = en;
    en->mRingPrev = f;
}

double Normalizer::ParamAlong(const ZR_Graph_Vertex* a, const ZR_Graph_Vertex* b, const ZR_Point& p) const
{
    double du = U(b) - U(a), dv = V(b) - V(a);
    if (std::fabs(du) >= std::fabs(dv))
        return du == 0.0 ? 0.0 : (U(p) - U(a)) / du;
    return (V(p) - V(a)) / dv;
}

// Inserts a vertex at p into e and into every edge coincident with it; the
// pieces keep their coincidence rings. Returns the vertex inserted into e.
ZR_Graph_Vertex* Normalizer::SplitEdge(ZR_Graph_Edge* e, const ZR_Point& p)
{
    std::vector<ZR_Graph_Edge*>& members = mSplitMembers;
    std::vector<ZR_Graph_Edge*>& nearStart = mSplitNearStart;
    std::vector<ZR_Graph_Edge*>& nearEnd = mSplitNearEnd;
    members.clear();
    nearStart.clear();
    nearEnd.clear();
    for (ZR_Graph_Edge* g = e;;)
    {
        members.push_back(g);
        g = g->mRingNext;
        if (g == e)
            break;
    }
    double eu = U(e->mEnd) - U(e->mStart), ev = V(e->mEnd) - V(e->mStart);
    ZR_Graph_Vertex* result = nullptr;
    ZR_Graph_Vertex* previous = nullptr;
    for (ZR_Graph_Edge* g : members)
    {
        double param = ParamAlong(g, p);
        ZR_Graph_Vertex* v = new (std::nothrow) ZR_Graph_Vertex();
        ZR_Graph_Edge* piece = v ? new (std::nothrow) ZR_Graph_Edge() : nullptr;
        if (!piece)
        {
            delete v;
            mFailed = true;
            return result;
        }
        ZR_Graph_Vertex* s = g->mStart;
        v->mPoint = p;
        v->mOperand = g->mOperand;
        v->mInputFirst = s->mInputFirst;
        v->mInputLast = s->mInputLast;
        float endT = g->mEnd->mInputFirst == s->mInputFirst ? g->mEnd->mT : 1.0f;
        v->mT = float(s->mT + param * (double(endT) - s->mT));
        piece->mClass0 = g->mClass0;
        piece->mClass1 = g->mClass1;
        piece->mOperand = g->mOperand;
        piece->mTouched = g->mTouched;
        piece->mStart = v;
        piece->mEnd = g->mEnd;
        g->mEnd->mIn = piece;
        g->mEnd = v;
        v->mIn = g;
        v->mOut = piece;
        ++mEdgeCount;
        if (previous)
            ZR_Splice_Rings(previous, v);
        previous = v;
        if (g == e)
            result = v;
        bool sameWay = (U(piece->mEnd) - U(g->mStart)) * eu + (V(piece->mEnd) - V(g->mStart)) * ev > 0.0;
        (sameWay ? nearStart : nearEnd).push_back(g);
        (sameWay ? nearEnd : nearStart).push_back(piece);
    }
    for (std::vector<ZR_Graph_Edge*>* ring : {&nearStart, &nearEnd})
    {
        size_t n = ring->size();
        for (size_t i = 0; i < n; ++i)
        {
            (*ring)[i]->mRingNext = (*ring)[(i + 1) % n];
            (*ring)[(i + 1) % n]->mRingPrev = (*ring)[i];
        }
    }
    return result;
}

// The vertex at p on the chain of pieces from vertex from to vertex to,
// splitting a piece when p lies inside one; null when p lies outside.
ZR_Graph_Vertex* Normalizer::SplitRangeAt(ZR_Graph_Vertex* from, ZR_Graph_Vertex* to, const ZR_Point& p)
{
    for (int32_t guard = 0; guard <= mEdgeCount && !mFailed; ++guard)
    {
        ZR_Graph_Edge* piece = from->mOut;
        double a = ParamAlong(piece, p);
        if (std::fabs(a) <= 1e-6)
            return piece->mStart;
        if (std::fabs(a - 1.0) <= 1e-6)
            return piece->mEnd;
        if (a > 1e-6 && a < 1.0 - 1e-6)
            return SplitEdge(piece, p);
        if (a < 0.0 || piece->mEnd == to)
            return nullptr;
        from = piece->mEnd;
    }
    return nullptr;
}

// Whether the input edges from a0 to a1 and from b0 to b1 lie on one line
// and share more than an end.
bool Normalizer::OverlapInputs(const ZR_Graph_Vertex* a0, const ZR_Graph_Vertex* a1,
                               const ZR_Graph_Vertex* b0, const ZR_Graph_Vertex* b1) const
{
    auto len2 = [this](const ZR_Graph_Vertex* p, const ZR_Graph_Vertex* q)
    {
        double du = U(q) - U(p), dv = V(q) - V(p);
        return du * du + dv * dv;
    };
    const bool aIsRef = len2(a0, a1) >= len2(b0, b1);
    const ZR_Graph_Vertex* r0 = aIsRef ? a0 : b0;
    const ZR_Graph_Vertex* r1 = aIsRef ? a1 : b1;
    const ZR_Graph_Vertex* o0 = aIsRef ? b0 : a0;
    const ZR_Graph_Vertex* o1 = aIsRef ? b1 : a1;
    double du = U(r1) - U(r0), dv = V(r1) - V(r0);
    double dl2 = du * du + dv * dv;
    if (dl2 == 0.0)
        return false;
    for (const ZR_Graph_Vertex* p : {o0, o1})
    {
        // Direction from the farther end of the reference to the point.
        double su = U(p) - U(r0), sv = V(p) - V(r0);
        double tu = U(p) - U(r1), tv = V(p) - V(r1);
        double qu = su, qv = sv;
        if (tu * tu + tv * tv > su * su + sv * sv)
            qu = tu, qv = tv;
        double ql2 = qu * qu + qv * qv;
        if (ql2 == 0.0)
            continue;
        // The sine of the angle at most 2e-6.
        double cross = du * qv - dv * qu;
        if (cross * cross > 4e-12 * dl2 * ql2)
            return false;
    }
    double t0 = ParamAlong(r0, r1, o0->mPoint);
    double t1 = ParamAlong(r0, r1, o1->mPoint);
    if (t0 <= 1e-6 && t1 <= 1e-6)
        return false;
    if (t0 >= 0.999999 && t1 >= 0.999999)
        return false;
    return true;
}

// Where the input edges from a0 to a1 and from b0 to b1 cross: the
// parameters along each and the point, interpolated along the second.
bool Normalizer::CrossInputs(const ZR_Graph_Vertex* a0, const ZR_Graph_Vertex* a1, const ZR_Graph_Vertex* b0,
                             const ZR_Graph_Vertex* b1, double& s, double& r, ZR_Point& x) const
{
    double deu = U(a1) - U(a0), dev = V(a1) - V(a0);
    double dfu = U(b1) - U(b0), dfv = V(b1) - V(b0);
    double det = dfu * dev - dfv * deu;
    double lengths2 = (deu * deu + dev * dev) * (dfu * dfu + dfv * dfv);
    if (det == 0.0 || det * det < kParallelSine * kParallelSine * lengths2)
        return false;
    double wu = U(b0) - U(a0), wv = V(b0) - V(a0);
    s = (wv * dfu - wu * dfv) / det;
    r = (wv * deu - wu * dev) / det;
    if (s < -1e-6 || s > 1.000001 || r < -1e-6 || r > 1.000001)
        return false;
    const ZR_Point& p = b0->mPoint;
    const ZR_Point& q = b1->mPoint;
    x = ZR_Point{float(p.x + r * (double(q.x) - p.x)), float(p.y + r * (double(q.y) - p.y)),
                 float(p.z + r * (double(q.z) - p.z))};
    return true;
}

// Whether p lies on the input edge from a0 to a1 within the line tolerance,
// strictly between its ends (farther from each than the tolerance), and
// where along it.
bool Normalizer::OnInput(const ZR_Graph_Vertex* a0, const ZR_Graph_Vertex* a1, const ZR_Point& p,
                         double& t) const
{
    const double au = U(a0), av = V(a0), bu = U(a1), bv = V(a1);
    const double du = bu - au, dv = bv - av;
    const double length2 = du * du + dv * dv;
    if (length2 == 0.0)
        return false;
    const double size =
        std::max(std::max(std::fabs(au), std::fabs(av)), std::max(std::fabs(bu), std::fabs(bv)));
    const double length = std::sqrt(length2);
    const double pad = kOnLine * length + kRounding * size;
    const double wu = U(p) - au, wv = V(p) - av;
    const double cross = du * wv - dv * wu;
    if (cross * cross > pad * pad * length2)
        return false;
    const double along = du * wu + dv * wv;
    if (along <= pad * length || along >= length2 - pad * length)
        return false;
    t = along / length2;
    return true;
}

// Input edges a and b (by their first vertices) that overlap are split at
// each other's vertices, and their pieces on the shared stretch are tied
// into rings of coincident edges. False when they do not overlap.
bool Normalizer::OverlapPair(ZR_Graph_Vertex* a, ZR_Graph_Vertex* b)
{
    ZR_Graph_Vertex* es = a;
    ZR_Graph_Vertex* ee = a->mInputLast;
    ZR_Graph_Vertex* fs = b;
    ZR_Graph_Vertex* fe = b->mInputLast;
    if (!OverlapInputs(es, ee, fs, fe))
        return false;
    mMet = true;
    // Each is split at the other's vertices, its ends and those inserted by
    // earlier overlaps and crossings.
    auto vertices = [this](ZR_Graph_Vertex* from, ZR_Graph_Vertex* to)
    {
        std::vector<ZR_Graph_Vertex*> list{from};
        for (ZR_Graph_Vertex* v = from; v != to && Spend(1); v = v->mOut->mEnd)
            list.push_back(v->mOut->mEnd);
        return list;
    };
    for (ZR_Graph_Vertex* fv : vertices(fs, fe))
        if (ZR_Graph_Vertex* v = SplitRangeAt(es, ee, fv->mPoint))
            ZR_Splice_Rings(v, fv);
    for (ZR_Graph_Vertex* ev : vertices(es, ee))
        if (ZR_Graph_Vertex* v = SplitRangeAt(fs, fe, ev->mPoint))
            ZR_Splice_Rings(v, ev);
    // The pieces run from es to ee and from fs to fe; the counters only guard
    // against a broken chain.
    int32_t outer = 0;
    for (ZR_Graph_Vertex* pv = es; pv != ee && !Stopped() && outer++ <= mEdgeCount; pv = pv->mOut->mEnd)
    {
        ZR_Graph_Edge* pe = pv->mOut;
        int32_t inner = 0;
        for (ZR_Graph_Vertex* qv = fs; qv != fe && inner++ <= mEdgeCount && Spend(1); qv = qv->mOut->mEnd)
        {
            ZR_Graph_Edge* pf = qv->mOut;
            if ((SamePlace(pe->mStart, pf->mStart) && SamePlace(pe->mEnd, pf->mEnd)) ||
                (SamePlace(pe->mStart, pf->mEnd) && SamePlace(pe->mEnd, pf->mStart)))
            {
                JoinRings(pe, pf);
                pe->mTouched = pf->mTouched = true;
            }
        }
    }
    mInfo->mSelfIntersection = 1;
    return true;
}

// Overlaps and crossings between the input edges. Overlapping edges are
// split and tied together at once; crossings are collected, then each input
// edge is split at its crossings in order along it, and the vertices of each
// crossing are joined.
void Normalizer::FindMeetings()
{
    struct End
    {
        int32_t input;
        int32_t end; // 2 * crossing + side
        double t;    // along the input edge
    };
    std::vector<End> ends;
    std::vector<ZR_Point> points;
    ForNearInputs(
        [&](int32_t a, int32_t b)
        {
            ZR_Graph_Vertex* va = mInputs[size_t(a)];
            ZR_Graph_Vertex* vb = mInputs[size_t(b)];
            if (OverlapPair(va, vb))
                return;
            // Adjacent edges meet at their shared end only.
            if (va->mInputLast == vb || vb->mInputLast == va)
                return;
            // An end of one edge that lies on the other within the line
            // tolerance (a T-junction that rounding put to one side) meets it
            // there, as the fill takes it: the edge is split at that vertex,
            // and the two edges meet nowhere else.
            bool junction = false;
            for (int side = 0; side < 2 && !Stopped(); ++side)
            {
                ZR_Graph_Vertex* e0 = side ? vb : va;
                ZR_Graph_Vertex* other = side ? va : vb;
                for (ZR_Graph_Vertex* p : {other, other->mInputLast})
                {
                    double t;
                    if (!OnInput(e0, e0->mInputLast, p->mPoint, t) || !Spend(kCrossingWork))
                        continue;
                    const int32_t id = int32_t(points.size());
                    points.push_back(p->mPoint);
                    ends.push_back(End{side ? b : a, 2 * id, t});
                    ends.push_back(End{side ? a : b, 2 * id + 1, p == other ? 0.0 : 1.0});
                    junction = true;
                }
            }
            if (junction)
                return;
            double s, r;
            ZR_Point x;
            if (!CrossInputs(va, va->mInputLast, vb, vb->mInputLast, s, r, x) || !Spend(kCrossingWork))
                return;
            int32_t id = int32_t(points.size());
            points.push_back(x);
            ends.push_back(End{a, 2 * id, s});
            ends.push_back(End{b, 2 * id + 1, r});
        });
    if (Stopped() || points.empty())
        return;
    mMet = true;
    if (int64_t(mEdgeCount) + 2 * int64_t(points.size()) > mEdgeLimit)
    {
        mGaveUp = true;
        return;
    }
    std::sort(ends.begin(), ends.end(),
              [](const End& x, const End& y) { return x.input != y.input ? x.input < y.input : x.t < y.t; });

    // Along each input edge: an end when the crossing is within 1e-5 of it, a
    // vertex already inserted within 1e-5, or a new one splitting the piece
    // that holds it.
    std::vector<ZR_Graph_Vertex*> at(ends.size(), nullptr);
    for (size_t k = 0; k < ends.size() && !mFailed;)
    {
        ZR_Graph_Vertex* a = mInputs[size_t(ends[k].input)];
        ZR_Graph_Edge* e = a->mOut;
        for (; k < ends.size() && mInputs[size_t(ends[k].input)] == a && !mFailed; ++k)
        {
            double t = ends[k].t;
            ZR_Graph_Vertex* v = nullptr;
            if (t <= 1e-5)
                v = a;
            else if (t >= 1.0 - 1e-5)
                v = a->mInputLast;
            while (!v && !mFailed)
            {
                ZR_Graph_Vertex* start = e->mStart;
                ZR_Graph_Vertex* end = e->mEnd;
                bool inner = end->mInputFirst == a;
                double t1 = inner ? double(end->mT) : 1.0;
                if (start != a && std::fabs(t - double(start->mT)) <= 1e-5)
                    v = start;
                else if (inner && std::fabs(t - t1) <= 1e-5)
                    v = end;
                else if (t < t1 || !inner)
                    v = SplitEdge(e, points[size_t(ends[k].end / 2)]);
                else
                    e = end->mOut;
            }
            at[size_t(ends[k].end)] = v;
        }
    }
    if (mFailed)
        return;
    for (size_t id = 0; id < points.size(); ++id)
    {
        ZR_Graph_Vertex* va = at[2 * id];
        ZR_Graph_Vertex* vb = at[2 * id + 1];
        if (ZR_Splice_Rings(va, vb))
        {
            va->mIn->mTouched = va->mOut->mTouched = vb->mIn->mTouched = vb->mOut->mTouched = true;
            mInfo->mSelfIntersection = 1;
        }
    }
}

// The vertices joined at one place can hold points a rounding step apart
// (each crossing point is interpolated along another edge); they all take one
// point, an input vertex's when the ring has one, so that the traced contours
// meet exactly where the edges do.
void Normalizer::UnifyRingPoints()
{
    std::unordered_set<const ZR_Graph_Vertex*> done; // members of rings already unified
    size_t joined = 0;
    for (ZR_Graph_Contour* c = mContours; c; c = c->mNext)
        ForEdges(c, [&](ZR_Graph_Edge* e) { joined += e->mStart->mRingNext != e->mStart; });
    done.reserve(joined);
    for (ZR_Graph_Contour* c = mContours; c; c = c->mNext)
        ForEdges(c,
                 [&](ZR_Graph_Edge* e)
                 {
                     ZR_Graph_Vertex* v = e->mStart;
                     if (v->mRingNext == v || !done.insert(v).second)
                         return;
                     ZR_Graph_Vertex* keep = v;
                     for (ZR_Graph_Vertex* w = v->mRingNext; w != v && keep->mInputFirst != keep;
                          w = w->mRingNext)
                         if (w->mInputFirst == w)
                             keep = w;
                     for (ZR_Graph_Vertex* w = v->mRingNext; w != v; w = w->mRingNext)
                     {
                         w->mPoint = keep->mPoint;
                         done.insert(w);
                     }
                     v->mPoint = keep->mPoint;
                     Spend(2);
                 });
}

// Pieces that run between the same two places lie on one stretch once the
// places hold one point each, whether or not their input edges overlapped
// (the two sides of a thin spike that other edges cross, for one): they join
// one ring of coincident edges, so that they are classified together.
void Normalizer::JoinCoincidentPieces()
{
    for (ZR_Graph_Contour* c = mContours; c; c = c->mNext)
        ForEdges(c,
                 [&](ZR_Graph_Edge* e)
                 {
                     ZR_Graph_Vertex* v = e->mStart;
                     for (ZR_Graph_Vertex* w = v;;)
                     {
                         if (!Spend(1))
                             return;
                         if (w != v && SamePlace(w->mOut->mEnd, e->mEnd))
                             JoinRings(e, w->mOut);
                         if (SamePlace(w->mIn->mStart, e->mEnd))
                             JoinRings(e, w->mIn);
                         w = w->mRingNext;
                         if (w == v)
                             break;
                     }
                 });
}

// Where edge g crosses the line through (mu, mv) along u (or along v when
// alongV is set): the direction it crosses in (+1 toward +v, or toward +u
// when alongV is set, -1 the other way, 0 when it does not cross), and in at
// the coordinate of the crossing along the line.
int32_t Normalizer::Crossing(const ZR_Graph_Edge* g, double mu, double mv, bool alongV, double& at) const
{
    double su = U(g->mStart), sv = V(g->mStart), eu = U(g->mEnd), ev = V(g->mEnd);
    if (!alongV)
    {
        if ((sv > mv) == (ev > mv))
            return 0;
        at = su + (mv - sv) * (eu - su) / (ev - sv);
        return ev > sv ? 1 : -1;
    }
    if ((su > mu) == (eu > mu))
        return 0;
    at = sv + (mu - su) * (ev - sv) / (eu - su);
    return eu > su ? 1 : -1;
}

bool Normalizer::FilePieces()
{
    mPieces.clear();
    for (ZR_Graph_Contour* c = mContours; c; c = c->mNext)
        ForEdges(c, [&](ZR_Graph_Edge* e) { mPieces.push_back(e); });
    // No edges met: the pieces are the input edges, in the same order, and
    // the grid of the input edges serves.
    if (mInputsFiled && !mMet)
        return true;
    std::vector<SegmentGrid::Segment> segments;
    segments.reserve(mPieces.size());
    for (const ZR_Graph_Edge* e : mPieces)
        segments.push_back(SegmentOf(e->mStart, e->mEnd));
    if (!mGrid.Build(segments, mWorkLimit, mWork))
        mGaveUp = true;
    mStamps.assign(mPieces.size(), 0);
    mStamp = 0;
    return !mGaveUp;
}

void Normalizer::Classify(ZR_Graph_Edge* e)
{
    if (e->mClass0 != 0 && e->mClass1 != 0)
        return;
    double mu = 0.5 * (U(e->mStart) + U(e->mEnd));
    double mv = 0.5 * (V(e->mStart) + V(e->mEnd));
    bool alongV = !(std::fabs(V(e->mEnd) - V(e->mStart)) > std::fabs(U(e->mEnd) - U(e->mStart)));
    const bool evenOdd = mInfo->mFillRule == 0;

    // The coincident ring: its directions give the far side from the near
    // one; where it crosses the ray's line matters when the ray is followed
    // the other way.
    int32_t ringSum = 0, ringCount = 0, ringLineSum = 0, ringLineCount = 0;
    for (ZR_Graph_Edge* g = e;;)
    {
        double su = U(g->mStart), sv = V(g->mStart), eu = U(g->mEnd), ev = V(g->mEnd);
        ringSum += alongV ? (eu > su ? 1 : -1) : (ev > sv ? 1 : -1);
        ++ringCount;
        double at;
        if (int32_t x = Crossing(g, mu, mv, alongV, at))
        {
            ringLineSum += x;
            ++ringLineCount;
        }
        g = g->mRingNext;
        if (g == e)
            break;
    }

    // The ray runs along -u (or +v) from the midpoint. Each closed contour
    // crosses the whole line as often one way as the other, so when the
    // grid's border is nearer the other way, the edges crossing the opposite
    // half of the line give the same counts.
    const int32_t cellsOnLine = alongV ? mGrid.Rows() : mGrid.Columns();
    const int32_t lineCell = alongV ? mGrid.Row(mv) : mGrid.Column(mu);
    const int32_t across = alongV ? mGrid.Column(mu) : mGrid.Row(mv);
    const int32_t rayCells = alongV ? cellsOnLine - lineCell : lineCell + 1;
    const bool own = rayCells <= cellsOnLine + 1 - rayCells;
    const int32_t from = own == alongV ? lineCell : 0;
    const int32_t to = own == alongV ? cellsOnLine - 1 : lineCell;
    // Edges crossing the line exactly at the midpoint are on neither half.
    ++mStamp;
    int32_t sum = 0, count = 0, atSum = 0, atCount = 0;
    const double start = alongV ? mv : mu;
    for (int32_t k = from; k <= to; ++k)
    {
        int32_t column = alongV ? across : k, row = alongV ? k : across;
        const int32_t* begin = mGrid.Begin(column, row);
        const int32_t* end = mGrid.End(column, row);
        for (const int32_t* i = begin; i != end; ++i)
        {
            if (mStamps[size_t(*i)] == mStamp)
                continue;
            mStamps[size_t(*i)] = mStamp;
            const ZR_Graph_Edge* g = mPieces[size_t(*i)];
            double at;
            int32_t x = Crossing(g, mu, mv, alongV, at);
            if (x == 0 || SameRing(e, g))
                continue;
            if (at == start)
            {
                atSum += x;
                ++atCount;
            }
            else if ((alongV ? at > start : at < start) == own)
            {
                sum += x;
                ++count;
            }
        }
        if (!Spend(1 + (end - begin)))
            return;
    }
    if (!own)
    {
        sum = -sum - atSum - ringLineSum;
        count += atCount + ringLineCount;
    }
    int32_t near = evenOdd ? count & 1 : sum;
    int32_t far = evenOdd ? (count + ringCount) & 1 : sum + ringSum;
    int32_t cls = ClassOf(near, far);
    for (ZR_Graph_Edge* g = e;;)
    {
        g->mClass0 = cls;
        g->mClass1 = 3; // no second operand: outside it on both sides
        g = g->mRingNext;
        if (g == e)
            break;
    }

    // Along a chain of edges that meet no other edge the regions on either
    // side stay the same: the edges after this one take their classes from
    // its sides, without a ray of their own.
    if (e->mRingNext != e)
        return;
    bool left = Forward(e, alongV); // whether the near side is the edge's left
    const int32_t leftSide = left ? near : far, rightSide = left ? far : near;
    for (ZR_Graph_Edge* g = e;;)
    {
        ZR_Graph_Vertex* v = g->mEnd;
        ZR_Graph_Edge* n = v->mOut;
        if (v->mRingNext != v || n->mRingNext != n || n->mClass0 != 0 || n == e)
            break;
        double du = U(n->mEnd) - U(n->mStart), dv = V(n->mEnd) - V(n->mStart);
        bool nLeft = Forward(n, !(std::fabs(dv) > std::fabs(du)));
        n->mClass0 = ClassOf(nLeft ? leftSide : rightSide, nLeft ? rightSide : leftSide);
        n->mClass1 = 3;
        g = n;
    }
}

ZR_Contour_Set_Data* Normalizer::Trace()
{
    std::vector<int32_t> counts;
    std::vector<ZR_Point> points;
    auto markTraced = [](ZR_Graph_Edge* e)
    {
        for (ZR_Graph_Edge* g = e;;)
        {
            g->mClass0 = g->mClass1 = kTraced;
            g = g->mRingNext;
            if (g == e)
                break;
        }
    };
    bool gaveUp = false;
    for (ZR_Graph_Contour* c = mContours; c && !gaveUp; c = c->mNext)
        ForEdges(c,
                 [&](ZR_Graph_Edge* start)
                 {
                     if (gaveUp || !Keep(start))
                         return;
                     ZR_Graph_Edge* e = start;
                     bool forward = true;
                     int32_t n = 0;
                     for (int32_t steps = 0;; ++steps)
                     {
                         if (steps > mEdgeCount)
                         {
                             gaveUp = true;
                             return;
                         }
                         markTraced(e);
                         ZR_Graph_Vertex* v = forward ? e->mEnd : e->mStart;
                         points.push_back(v->mPoint);
                         if (mSources)
                         {
                             // The set's own point when the vertex still has
                             // exactly its coordinates.
                             const ZR_Point* q = v->mIndex >= 0 ? mSet->mPoints + v->mIndex : nullptr;
                             const bool same = q && q->x == v->mPoint.x && q->y == v->mPoint.y &&
                                               q->z == v->mPoint.z;
                             mSources->push_back(same ? v->mIndex : -1);
                         }
                         ++n;
                         ZR_Graph_Edge* next = forward ? v->mOut : v->mIn;
                         if (next == start)
                             break;
                         if (Keep(next))
                         {
                             e = next;
                             continue;
                         }
                         ZR_Graph_Edge* found = nullptr;
                         for (ZR_Graph_Vertex* w = v->mRingNext; w != v; w = w->mRingNext)
                         {
                             if (Keep(w->mOut))
                             {
                                 found = w->mOut;
                                 forward = true;
                                 break;
                             }
                             if (Keep(w->mIn))
                             {
                                 found = w->mIn;
                                 forward = false;
                                 break;
                             }
                         }
                         if (found)
                         {
                             e = found;
                             continue;
                         }
                         bool closes = false;
                         for (ZR_Graph_Vertex* w = v;;)
                         {
                             if (w->mOut == start || w->mIn == start)
                                 closes = true;
                             w = w->mRingNext;
                             if (w == v)
                                 break;
                         }
                         if (!closes)
                         {
                             gaveUp = true;
                             return;
                         }
                         break;
                     }
                     counts.push_back(n);
                 });
    if (gaveUp)
    {
        ZR_Contour_Set_Data* copy =
            new (std::nothrow) ZR_Contour_Set_Data(mSet->mContourCount, mSet->mCounts, mSet->mPoints, true);
        if (copy)
            copy->mFillRule = 2;
        return copy;
    }
    return new (std::nothrow) ZR_Contour_Set_Data(int32_t(counts.size()), counts.data(),
                                                  points.empty() ? nullptr : points.data(), true);
}

ZR_Contour_Set_Data* Normalizer::Run()
{
    if (!BuildGraph())
        return nullptr;
    // Every pair of input edges crosses at most once, splitting both.
    mEdgeLimit = int64_t(mEdgeCount) * mEdgeCount + 2 * int64_t(mEdgeCount);
    mWorkLimit = kWorkBase + kWorkPerEdge * int64_t(mEdgeCount);
    if (mInfo->mSelfIntersection != 0)
    {
        if (FileInputs())
            FindMeetings();
        if (!Stopped())
            UnifyRingPoints();
        if (!Stopped())
            JoinCoincidentPieces();
        if (mInfo->mSelfIntersection == -1 && !Stopped())
            mInfo->mSelfIntersection = 0;
    }
    if (!Stopped())
        FilePieces();
    bool interior = false;
    for (ZR_Graph_Contour* c = mContours; c && !Stopped(); c = c->mNext)
        ForEdges(c,
                 [&](ZR_Graph_Edge* e)
                 {
                     Classify(e);
                     if (e->mClass0 == 4)
                         interior = true;
                     // Coincident edges cancel out under the even-odd rule
                     // or leave the sweep boundaries in no defined order, so
                     // the set cannot be kept as it is.
                     if (e->mRingNext != e)
                         interior = true;
                 });
    if (mFailed)
        return nullptr;
    if (mGaveUp)
    {
        // Past the work limit: a set of no contours that keeps fill rule 2,
        // so that a fill of the set says it is incomplete.
        ZR_Contour_Set_Data* none = new (std::nothrow) ZR_Contour_Set_Data(0, nullptr, nullptr, true);
        if (none)
            none->mFillRule = 2;
        return none;
    }
    if (!interior && !(mTraceAll && mMet))
        return new (std::nothrow)
            ZR_Contour_Set_Data(mSet->mContourCount, mSet->mCounts, mSet->mPoints, true);
    return Trace();
}

} // namespace

ZR_Contour_Set_Data* ZR_Normalize_Contours(ZR_Contour_Set_Data* set, int32_t)
{
    if (!set)
        return nullptr;
    if (set->mFillRule == 0)
        return new (std::nothrow) ZR_Contour_Set_Data(set->mContourCount, set->mCounts, set->mPoints, true);
    if (!set->mPoints || set->mPointCount <= 0 || !set->mCounts)
        return new (std::nothrow) ZR_Contour_Set_Data(0, nullptr, nullptr, true);
    if (!ZR_All_Finite(set->mPointCount, set->mPoints))
        return nullptr;
    ZR_Contour_Processing_Info_S* info = set->ProcessingInfo();
    if (!info)
        return nullptr;
    if (info->mAxisU == -1)
        ZR_Choose_Axes(info, set->mPointCount, set->mPoints);
    info->mFillRule = set->mFillRule;
    if (info->mSelfIntersection != 1)
    {
        // One sweep over the edges settles the common case, a set of
        // contours that do not meet and whose every edge lies between zero
        // and nonzero winding (glyph outlines): the result is the set itself.
        ContourEdgeSweep sweep(set, info->mAxisU, info->mAxisV);
        ContourEdgeSweep::EResult apart = sweep.Run();
        if (apart == ContourEdgeSweep::EResult::kNoMemory)
            return nullptr;
        if (apart == ContourEdgeSweep::EResult::kSeparating)
        {
            if (info->mSelfIntersection == -1)
                info->mSelfIntersection = 0;
            ZR_Contour_Set_Data* copy =
                new (std::nothrow) ZR_Contour_Set_Data(set->mContourCount, set->mCounts, set->mPoints, true);
            // The copy keeps the axes, and what the sweep found.
            if (ZR_Contour_Processing_Info_S* copied = copy ? copy->ProcessingInfo() : nullptr)
            {
                copied->mAxisU = info->mAxisU;
                copied->mAxisV = info->mAxisV;
                copied->mSelfIntersection = 0;
                copied->mEdgesApart = true;
            }
            return copy;
        }
    }
    Normalizer normalizer(set, info);
    return normalizer.Run();
}

ZR_Contour_Set_Data* ZR_Trace_Even_Odd(ZR_Contour_Set_Data* set, std::vector<int32_t>& sources)
{
    sources.clear();
    if (!set || !set->mPoints || set->mPointCount <= 0 || !set->mCounts)
        return new (std::nothrow) ZR_Contour_Set_Data(0, nullptr, nullptr, true);
    if (!ZR_All_Finite(set->mPointCount, set->mPoints))
        return nullptr;
    ZR_Contour_Processing_Info_S* info = set->ProcessingInfo();
    if (!info)
        return nullptr;
    if (info->mAxisU == -1)
        ZR_Choose_Axes(info, set->mPointCount, set->mPoints);
    const int32_t rule = info->mFillRule;
    info->mFillRule = 0;
    ZR_Contour_Set_Data* traced = nullptr;
    try
    {
        Normalizer normalizer(set, info);
        normalizer.TraceAll(&sources);
        traced = normalizer.Run();
    }
    catch (const std::bad_alloc&)
    {
        traced = nullptr;
    }
    info->mFillRule = rule;
    if (!traced)
        return nullptr;
    if (traced->mFillRule == 0 && sources.size() != size_t(traced->mPointCount))
    {
        // A copy of the set, untraced: its points are the set's own.
        sources.resize(size_t(traced->mPointCount));
        for (int32_t i = 0; i < traced->mPointCount; ++i)
            sources[size_t(i)] = i;
    }
    ZR_Contour_Processing_Info_S* tracedInfo = traced->ProcessingInfo();
    if (!tracedInfo)
    {
        delete traced;
        return nullptr;
    }
    tracedInfo->mAxisU = info->mAxisU;
    tracedInfo->mAxisV = info->mAxisV;
    tracedInfo->mSelfIntersection = 0;
    tracedInfo->mTraced = true;
    return traced;
}

} // namespace Vyx::Tarvik
