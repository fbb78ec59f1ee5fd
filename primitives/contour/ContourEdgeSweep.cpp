#include "primitives/contour/ContourEdgeSweep.h"

#include "primitives/contour/ContourGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Vyx::Tarvik
{

namespace
{

// Edges meet for the sweep when a point of one comes within kNear of the
// longer edge's length (and the rounding of the coordinates) of the other:
// wider than every tolerance of the normalization's edge tests, so that edges
// the sweep passes as apart are apart for those tests too.
constexpr double kNear = 1e-5;

double Size(double u, double v)
{
    return std::max(std::fabs(u), std::fabs(v));
}

// The bits of a float as an unsigned number in the order of the values
// (minus zero is taken as zero).
uint32_t OrderKey(float f)
{
    f += 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    // Negative values have all bits flipped, the others the sign bit only.
    return bits ^ (uint32_t(int32_t(bits) >> 31) | 0x80000000u);
}

// Squared distance from p to the segment from a to b.
template <typename P> double Distance2(const P& p, const P& a, const P& b)
{
    double du = b.u - a.u, dv = b.v - a.v, wu = p.u - a.u, wv = p.v - a.v;
    double length2 = du * du + dv * dv;
    double t = length2 > 0.0 ? (du * wu + dv * wv) / length2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    double eu = wu - t * du, ev = wv - t * dv;
    return eu * eu + ev * ev;
}

} // namespace

ContourEdgeSweep::EResult ContourEdgeSweep::Run()
{
    try
    {
        return Sweep();
    }
    catch (const std::bad_alloc&)
    {
        return EResult::kNoMemory;
    }
}

void ContourEdgeSweep::BuildVertices()
{
    mVertices.clear();
    mVertices.reserve(size_t(mSet->mPointCount > 0 ? mSet->mPointCount : 0));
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
        // Leading points repeating the last one, and each point repeating
        // the one before it, are dropped.
        auto u = [&](int32_t i) { return pts[i].*mU + 0.0f; };
        auto v = [&](int32_t i) { return pts[i].*mV + 0.0f; };
        int32_t begin = 0;
        while (count - begin > 2 && u(begin) == u(count - 1) && v(begin) == v(count - 1))
            ++begin;
        const size_t first = mVertices.size();
        for (int32_t i = begin; i < count; ++i)
        {
            const float pu = u(i), pv = v(i);
            if (mVertices.size() > first && mVertices.back().u == pu && mVertices.back().v == pv)
                continue;
            int32_t at = int32_t(mVertices.size());
            mVertices.push_back(Vertex{pu, pv, uint64_t(OrderKey(pv)) << 32 | OrderKey(pu), at - 1, at + 1});
        }
        if (mVertices.size() - first < 3)
        {
            mVertices.resize(first); // too few distinct points to bound an area
            continue;
        }
        mVertices[first].prev = int32_t(mVertices.size()) - 1;
        mVertices.back().next = int32_t(first);
    }
    mEdges.resize(mVertices.size());
    for (size_t e = 0; e < mVertices.size(); ++e)
    {
        const Vertex& s = mVertices[e];
        const int32_t t = s.next;
        const bool up = s.key < mVertices[size_t(t)].key;
        Edge& edge = mEdges[e];
        edge.lower = up ? int32_t(e) : t;
        edge.upper = up ? t : int32_t(e);
        edge.direction = up ? 1 : -1;
        const Vertex& a = mVertices[size_t(edge.lower)];
        const Vertex& b = mVertices[size_t(edge.upper)];
        const double du = b.u - a.u, dv = b.v - a.v;
        edge.pad =
            kNear * std::sqrt(du * du + dv * dv) + kRounding * std::max(Size(a.u, a.v), Size(b.u, b.v));
        edge.u0 = std::min(a.u, b.u) - edge.pad;
        edge.u1 = std::max(a.u, b.u) + edge.pad;
        edge.v0 = a.v - edge.pad; // the lower end is never above the upper one
        edge.v1 = b.v + edge.pad;
    }
}

bool ContourEdgeSweep::LeftOf(int32_t e, const Vertex& p, bool& near) const
{
    const Edge& edge = mEdges[size_t(e)];
    const Vertex& a = mVertices[size_t(edge.lower)];
    const Vertex& b = mVertices[size_t(edge.upper)];
    const double du = b.u - a.u, dv = b.v - a.v;
    double c = du * (p.v - a.v) - dv * (p.u - a.u);
    double pad = std::max(edge.pad, kRounding * Size(p.u, p.v));
    if (c == 0.0 || (c * c <= pad * pad * (du * du + dv * dv) && Distance2(p, a, b) <= pad * pad))
        near = true;
    return c > 0.0;
}

bool ContourEdgeSweep::MeetNear(const Edge& ee, const Edge& fe) const
{
    const Vertex& a0 = mVertices[size_t(ee.lower)];
    const Vertex& a1 = mVertices[size_t(ee.upper)];
    const Vertex& b0 = mVertices[size_t(fe.lower)];
    const Vertex& b1 = mVertices[size_t(fe.upper)];
    const double tol = std::max(ee.pad, fe.pad);
    // An end of one near the other (an end both share does not count).
    const int32_t ia[2] = {ee.lower, ee.upper};
    const int32_t ib[2] = {fe.lower, fe.upper};
    const Vertex* a[2] = {&a0, &a1};
    const Vertex* b[2] = {&b0, &b1};
    bool shared = false;
    for (int k = 0; k < 2; ++k)
    {
        bool bShared = ib[k] == ia[0] || ib[k] == ia[1];
        bool aShared = ia[k] == ib[0] || ia[k] == ib[1];
        shared = shared || aShared || bShared;
        if (!bShared && Distance2(*b[k], a0, a1) <= tol * tol)
            return true;
        if (!aShared && Distance2(*a[k], b0, b1) <= tol * tol)
            return true;
    }
    if (shared)
        return false;
    // A crossing: each edge's ends lie on both sides of the other.
    auto side = [](const Vertex& p, const Vertex& s0, const Vertex& s1)
    { return (s1.u - s0.u) * (p.v - s0.v) - (s1.v - s0.v) * (p.u - s0.u) > 0.0; };
    return side(b0, a0, a1) != side(b1, a0, a1) && side(a0, b0, b1) != side(a1, b0, b1);
}

ContourEdgeSweep::EResult ContourEdgeSweep::Sweep()
{
    BuildVertices();
    const int32_t n = int32_t(mVertices.size());
    mKeys.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        mKeys[size_t(i)] = {mVertices[size_t(i)].key, i};
    std::sort(mKeys.begin(), mKeys.end(),
              [](const std::pair<uint64_t, int32_t>& a, const std::pair<uint64_t, int32_t>& b)
              { return a.first < b.first; });
    // Two vertices at one place: the contours touch there.
    for (int32_t k = 1; k < n; ++k)
        if (mKeys[size_t(k - 1)].first == mKeys[size_t(k)].first)
            return EResult::kMeeting;

    mWinding.assign(size_t(n), 0);
    mPosition.resize(size_t(n));
    mLine.clear();
    mLine.reserve(size_t(n));
    auto direction = [this](int32_t e) { return mEdges[size_t(e)].direction; };
    auto separates = [&](int32_t e)
    {
        int32_t left = mWinding[size_t(e)], right = left + direction(e);
        return (left == 0) != (right == 0);
    };
    // Whether the edges at line positions i and i + 1 meet.
    auto meetAt = [this](size_t i) { return i + 1 < mLine.size() && Meet(mLine[i], mLine[i + 1]); };

    mEnded.clear();
    mEnded.reserve(32);
    for (const auto& [key, x] : mKeys)
    {
        const Vertex& p = mVertices[size_t(x)];
        const int32_t in = p.prev, out = x; // the edges arriving at and leaving the vertex
        const bool inEnds = Before(p.prev, x), outEnds = Before(p.next, x);
        // An edge that left the line just below this vertex may still pass
        // within its tolerance of it, or of the edges starting here.
        for (size_t k = 0; k < mEnded.size();)
        {
            const Edge& e = mEdges[mEnded[k]];
            const Vertex& top = mVertices[size_t(e.upper)];
            if (p.v > top.v + e.pad)
            {
                mEnded[k] = mEnded.back(); // and for every later vertex
                mEnded.pop_back();
                continue;
            }
            if (x != e.lower && x != e.upper &&
                Distance2(p, mVertices[size_t(e.lower)], top) <= e.pad * e.pad)
                return EResult::kMeeting;
            if ((!inEnds && Meet(int32_t(mEnded[k]), in)) || (!outEnds && Meet(int32_t(mEnded[k]), out)))
                return EResult::kMeeting;
            ++k;
        }
        if (inEnds && outEnds)
        {
            // A top: both edges leave the line, side by side.
            const size_t at = std::min(mPosition[size_t(in)], mPosition[size_t(out)]);
            if (std::max(mPosition[size_t(in)], mPosition[size_t(out)]) != at + 1)
                return EResult::kMeeting;
            mLine.erase(mLine.begin() + std::ptrdiff_t(at), mLine.begin() + std::ptrdiff_t(at) + 2);
            for (size_t i = at; i < mLine.size(); ++i)
                mPosition[size_t(mLine[i])] = i;
            mEnded.push_back(size_t(in));
            mEnded.push_back(size_t(out));
            if (at > 0 && meetAt(at - 1))
                return EResult::kMeeting;
            continue;
        }
        if (!inEnds && !outEnds)
        {
            // A bottom: both edges enter the line where the vertex lies, the
            // one leaning further left first.
            bool near = false;
            const size_t at =
                size_t(std::partition_point(mLine.begin(), mLine.end(),
                                            [&](int32_t e) { return !LeftOf(e, p, near) && !near; }) -
                       mLine.begin());
            if (near)
                return EResult::kMeeting;
            const Vertex& a = mVertices[size_t(p.prev)];
            const Vertex& b = mVertices[size_t(p.next)];
            // The two edges overlap when they leave in one direction (within
            // the tolerance of the angle between them).
            double au = a.u - p.u, av = a.v - p.v, bu = b.u - p.u, bv = b.v - p.v;
            double c = bu * av - bv * au;
            if (c * c <= kNear * kNear * (au * au + av * av) * (bu * bu + bv * bv))
                return EResult::kMeeting;
            const int32_t left = c > 0.0 ? in : out, right = c > 0.0 ? out : in;
            int32_t winding = at > 0 ? mWinding[size_t(mLine[at - 1])] + direction(mLine[at - 1]) : 0;
            mWinding[size_t(left)] = winding;
            mWinding[size_t(right)] = winding + direction(left);
            mLine.insert(mLine.begin() + std::ptrdiff_t(at), {left, right});
            for (size_t i = at; i < mLine.size(); ++i)
                mPosition[size_t(mLine[i])] = i;
            if (!separates(left) || !separates(right))
                return EResult::kEnclosed;
            if ((at > 0 && meetAt(at - 1)) || meetAt(at + 1))
                return EResult::kMeeting;
            continue;
        }
        // A pass-through: the leaving edge takes the arriving one's place.
        const int32_t ending = inEnds ? in : out, starting = inEnds ? out : in;
        const size_t at = mPosition[size_t(ending)];
        mLine[at] = starting;
        mPosition[size_t(starting)] = at;
        mEnded.push_back(size_t(ending));
        mWinding[size_t(starting)] = mWinding[size_t(ending)];
        if (!separates(starting))
            return EResult::kEnclosed;
        if ((at > 0 && meetAt(at - 1)) || meetAt(at))
            return EResult::kMeeting;
    }
    return EResult::kSeparating;
}

} // namespace Vyx::Tarvik
