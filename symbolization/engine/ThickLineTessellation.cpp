// The thick-line tessellators of the stylization engine: polylines projected
// to pixels of the draw context and widened there into sausages (round
// joins, round caps in the builder form) or ribbons (a flat nib of fixed
// screen direction), and plain line strips.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/LineMeshCounters.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/LineMappings.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "platform/objects/math/SharedMatrix.h"
#include "symbolization/engine/StylizationEngine.h"

namespace Vyx::Graphics
{
namespace
{
// A projected point, or a direction when z is unused. The z of a point counts in the duplicate
// test of PreparePolyline, but the widened vertices don't take it over: sausages are written at z
// 0.001 and ribbons at z 0.
template <class T> struct P2
{
    T x, y, z;
};

// The projection of model points to pixels of the context.
template <class T> struct Projection
{
    // Borrowed, not owned: ProjectionFor points it at a matrix in its caller's storage, which must
    // outlive this object. Null means the input is already in pixels.
    const Objects::ADevMatrix* matrix = nullptr;
    T width = 0, height = 0;

    P2<T> operator()(const vec3<T>& p) const
    {
        if (!matrix)
            return {p.x, p.y, p.z};
        // Points are row vectors multiplied from the left, so the translation sits in row 3 and
        // column 3 yields W.
        const Objects::ADevMatrix& m = *matrix;
        T X = p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0);
        T Y = p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1);
        T Z = p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2);
        const T W = p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3);
        // The perspective divide is skipped for W = 0, where it would give infinities or NaN; such
        // a point keeps its undivided coordinates.
        if (W != 0)
            X /= W, Y /= W, Z /= W;
        // Maps device coordinates -1..1 to pixels with the origin top left, so y is mirrored. In
        // an 800 x 600 viewport (0, 0) becomes (400, 300) and (-1, 1) becomes (0, 0). With an
        // empty viewport the device coordinates are returned unscaled.
        if (width >= T(1e-6) && height >= T(1e-6))
            return {(X + 1) * width * T(0.5), (1 - Y) * height * T(0.5), Z};
        return {X, Y, Z};
    }
};

// A polyline made ready for widening: coincident points dropped, collinear
// segments merged, with unit directions, cumulative lengths and descriptors.
template <class T> struct Prepared
{
    std::vector<P2<T>> points;
    std::vector<P2<T>> directions; // x, y (z unused)
    // Cumulative: lengths[k] is the distance in x and y from the start to points[k + 1].
    // Directions, lengths and descriptors hold one entry per segment, so each is one shorter than
    // points when there are points at all.
    std::vector<T> lengths;
    std::vector<SegmentIndexDesc> descriptors;
    int Count() const { return static_cast<int>(points.size()); }
    // The whole length; u of a length is its fraction (0 when the polyline has
    // no length in x and y, so that points differing only in z give u 0, not NaN).
    T Total() const { return lengths.empty() ? T(0) : lengths.back(); }
    T U(T length) const { return Total() > T(0) ? length / Total() : T(0); }
};

// Projects first and simplifies afterwards, so points that differ in the model but fall together
// on the screen count as duplicates. The result may have fewer than two points even for a longer
// input; callers must test Count() before they touch lengths or directions. A null or empty
// descriptor list makes the function number the segments by input index.
template <class T>
Prepared<T> PreparePolyline(const Objects::ListOfPoints3D<T>& input, const Projection<T>& project,
                            const SegmentIndexDescList* d)
{
    Prepared<T> out;
    const int n = input.Count();
    if (n < 1)
        return out;
    auto direction = [](const P2<T>& a, const P2<T>& b, T& length)
    {
        P2<T> v{b.x - a.x, b.y - a.y, 0};
        length = std::sqrt(v.x * v.x + v.y * v.y);
        // A step in z alone has length 0 here. Its direction stays (0, 0) instead of becoming NaN,
        // and the point is still kept.
        if (length > 0)
            v.x /= length, v.y /= length;
        return v;
    };
    std::vector<P2<T>> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        p[static_cast<size_t>(i)] = project(input[i]);
    const bool hasD = d && !d->empty();
    // Indices past the end are clamped to the last descriptor, so a list shorter than the polyline
    // stays within bounds and its last entry serves the remaining segments.
    auto D = [&](int i) { return (*d)[static_cast<size_t>(std::min(i, static_cast<int>(d->size()) - 1))]; };
    out.points.push_back(p[0]);
    // `r` is the descriptor waiting for the next kept segment. Its `first` is set when the segment
    // before is stored, while `second` is filled in when its end point is known. Input points 0
    // and 1 being equal therefore give the first segment {0, 2, 0}.
    SegmentIndexDesc r = hasD ? D(0) : SegmentIndexDesc{0, 1, 0};
    auto same = [](const P2<T>& a, const P2<T>& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    int start = 1;
    // The first segment has no predecessor to merge with, so it is stored directly. If point 1
    // repeats point 0, the loop starts at 1 instead and drops it there.
    if (n > 1 && !same(p[1], p[0]))
    {
        out.points.push_back(p[1]);
        out.descriptors.push_back(r);
        if (hasD)
        {
            if (d->size() > 1)
                r = D(1);
        }
        else
            r = {1, 2, 1};
        T length;
        out.directions.push_back(direction(p[0], p[1], length));
        out.lengths.push_back(length);
        start = 2;
    }
    for (int i = start; i < n; ++i)
    {
        const P2<T>& prev = p[static_cast<size_t>(i - 1)];
        const P2<T>& cur = p[static_cast<size_t>(i)];
        // Comparing with the previous input point is enough, because a dropped point equals the
        // one before it. `r` is left as it is, so the next kept segment spans the gap.
        if (same(cur, prev))
            continue;
        T length;
        const P2<T> dir = direction(prev, cur, length);
        // Merging needs exactly equal unit directions, not nearly equal ones. (0,0), (10,0),
        // (20,0) becomes one segment of length 20 with descriptor {0, 2, 0}: the end point moves,
        // `second` grows and the length is added, while the stored direction stays valid.
        if (!out.directions.empty() && dir.x == out.directions.back().x && dir.y == out.directions.back().y)
        {
            out.points.back() = cur;
            out.descriptors.back().second = hasD ? D(i - 1).second : i;
            out.lengths.back() += length;
            continue;
        }
        out.points.push_back(cur);
        r.second = hasD ? D(i - 1).second : i;
        out.descriptors.push_back(r);
        if (hasD)
        {
            if (i < static_cast<int>(d->size()))
                r = D(i);
        }
        else
            r = {i, i + 1, i};
        out.directions.push_back(dir);
        // Adds to the running total, since lengths are cumulative; the empty case occurs when the
        // input began with duplicates.
        out.lengths.push_back((out.lengths.empty() ? T(0) : out.lengths.back()) + length);
    }
    return out;
}

// Writes sausage and ribbon vertices and triangles into the builders.
template <class T> class Writer
{
public:
    // Keeps references to both builders and the bare texture pointer, so they must outlive the
    // writer. A null texture leaves u and v unchanged; otherwise six floats are read.
    Writer(Devices::VertexBufferBuilder& v, Devices::IndexBufferBuilder& i, bool flip, const float* texture)
        : mV(v), mI(i), mFlip(flip), mTexture(texture)
    {
    }
    int Vertex(T x, T y, T z, T u, T v)
    {
        const int index = mV.AddPosition(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        float fu = static_cast<float>(u), fv = static_cast<float>(v);
        if (mTexture)
        {
            // The texture matrix is two rows of three floats, the third being the offset. Both
            // results are computed before fu and fv are overwritten, because each row needs the
            // original pair.
            const float tu = fu * mTexture[0] + fv * mTexture[1] + mTexture[2];
            const float tv = fu * mTexture[3] + fv * mTexture[4] + mTexture[5];
            fu = tu, fv = tv;
        }
        mV.SetTexCoord2D(index, fu, fv);
        return index;
    }
    // The fan of triangles around `base` over `count` vertices.
    void Fan(int base, int count, bool swap)
    {
        // The vertices must lie consecutively from `base` and form a convex outline as seen from
        // it. Four vertices give (b, b+1, b+2) and (b, b+2, b+3); fewer than three give no
        // triangle. Swapping the last two corners reverses the winding.
        for (int i = 0; i + 2 < count; ++i)
        {
            int b = base + 1 + i, c = base + 2 + i;
            if (swap)
                std::swap(b, c);
            mI.AddTriangle(static_cast<uint32_t>(base), static_cast<uint32_t>(b), static_cast<uint32_t>(c));
        }
    }
    bool Flip() const { return mFlip; }
    int VertexCount() const { return mV.VertexCount(); }
    int IndexCount() const { return mI.Count(); }

private:
    Devices::VertexBufferBuilder& mV;
    Devices::IndexBufferBuilder& mI;
    bool mFlip;
    const float* mTexture;
};

// A quarter turn of the direction. In pixels with y down, travel to the right (1, 0) gives (0,
// -1), which points up on the screen. This side carries v = 0 in sausages and the opposite side v
// = 1.
template <class T> P2<T> Normal(const P2<T>& d)
{
    return {d.y, -d.x, 0};
}

// Intersects the line through p along a with the line through q along e. D is the cross product of
// the directions, for unit vectors the sine of their angle. Near-parallel lines return false and
// leave `out` untouched, so callers fill it with a fallback first.
template <class T> bool Intersect(const P2<T>& p, const P2<T>& a, const P2<T>& q, const P2<T>& e, P2<T>& out)
{
    const T D = a.x * e.y - a.y * e.x;
    if (std::fabs(D) < T(1e-6))
        return false;
    const T t = ((q.x - p.x) * e.y - (q.y - p.y) * e.x) / D;
    out = {p.x + t * a.x, p.y + t * a.y, p.z};
    return true;
}

constexpr double kPi = 3.14159265358979323846;

// Writes a sausage piece by piece and remembers the last corner between calls: Segment computes mS
// and mC at its end B, Join reads mS for the fan at that same B, and the next Segment starts from
// both. The calls must therefore follow the polyline in order, Segment before Join.
template <class T> class SausageWalk
{
public:
    SausageWalk(Writer<T>& w, T hw, T z) : mW(w), mHw(hw), mZ(z)
    {
        // The number of steps on a half circle grows with the square root of the radius, so thick
        // lines stay round without too many vertices. Half width 4 gives 8 steps of 22.5 degrees;
        // half width 100 would give 40 and is held at 36.
        mN = std::clamp(static_cast<int>(4.0 * std::sqrt(static_cast<double>(hw))), 4, 36);
        mSigma = T(kPi) / static_cast<T>(mN);
    }

    // Writes the body from A to B as one convex outline. At a bend the inner corner is the
    // crossing of the two offset edges, so this body and the next meet along the line from that
    // crossing to the joint instead of overlapping; the wedge left open on the outer side belongs
    // to Join. dP is the direction of this segment, dN that of the next.
    void Segment(const P2<T>& A, const P2<T>& B, T L, const P2<T>& dP, const P2<T>& dN, T u0, T u1)
    {
        const P2<T> n = Normal(dP);
        const int b = mW.VertexCount();
        const T hw = mHw;
        auto at = [&](const P2<T>& p, T sx, T sy) { return P2<T>{p.x + sx, p.y + sy, mZ}; };
        // The start corners depend on the bend left by the previous Segment: none (0), inner
        // corner on the normal's side (positive) or on the opposite side (negative). The inner
        // corner reuses mC, so both bodies share exactly the same position.
        if (mS == 0)
        {
            V(at(A, hw * n.x, hw * n.y), u0, 0);
            V(at(A, -hw * n.x, -hw * n.y), u0, 1);
        }
        else if (mS > 0)
        {
            const T h = hw * mS;
            V(mC, u0, 0);
            V(at(A, 0, 0), u0, T(0.5));
            // The outer edge is longer than the segment by half of the join's arc, h. Starting at
            // the fraction h / (h + L) makes u continue where the second half of the Join fan
            // ended.
            V(at(A, -hw * n.x, -hw * n.y), u0 + (u1 - u0) * h / (h + L), 1);
        }
        else
        {
            const T h = -hw * mS;
            V(at(A, hw * n.x, hw * n.y), u0 + (u1 - u0) * h / (h + L), 0);
            V(at(A, 0, 0), u0, T(0.5));
            V(mC, u0, 1);
        }
        // Positive when the path turns right on the screen, as from (1, 0) to (0, 1) with y down.
        // Values near zero mean straight on or an exact reversal; both get a square end and mS =
        // 0.
        const T c = dP.x * dN.y - dP.y * dN.x;
        if (std::fabs(c) < T(1e-6))
        {
            mS = 0;
            V(at(B, -hw * n.x, -hw * n.y), u1, 1);
            V(at(B, hw * n.x, hw * n.y), u1, 0);
        }
        else
        {
            const T dot = dP.x * dN.x + dP.y * dN.y;
            // Rounding can push the dot product just beyond -1 or 1, where acos would return NaN.
            const T theta = dot <= -1 ? T(kPi) : (dot >= 1 ? T(0) : std::acos(dot));
            // Half of the turn angle, later signed by the bend's side. The join is split at this
            // middle, so each neighbouring segment supplies u for its own half of the arc.
            mS = theta / 2;
            const P2<T> nN = Normal(dN);
            const T uMid = u0 + (u1 - u0) * L / (L + hw * mS);
            if (c > 0)
            {
                P2<T> C{B.x, B.y, mZ};
                // The crossing is found, since D in Intersect equals c and uses the same
                // threshold. With A (0,0), B (10,0), a turn to (0, 1) and half width 2, the inner
                // edges y = 2 and x = 8 meet at (8, 2).
                Intersect(at(A, -hw * n.x, -hw * n.y), dP, at(B, -hw * nN.x, -hw * nN.y), dN, C);
                mC = {C.x, C.y, mZ};
                V(mC, u1, 1);
                V(at(B, 0, 0), u1, T(0.5));
                V(at(B, hw * n.x, hw * n.y), uMid, 0);
                // Negated after uMid has used the magnitude; the sign tells Join and the next
                // Segment that the inner corner is on the v = 1 side.
                mS = -mS;
            }
            else
            {
                P2<T> C{B.x, B.y, mZ};
                Intersect(at(A, hw * n.x, hw * n.y), dP, at(B, hw * nN.x, hw * nN.y), dN, C);
                mC = {C.x, C.y, mZ};
                V(at(B, -hw * n.x, -hw * n.y), uMid, 1);
                V(at(B, 0, 0), u1, T(0.5));
                V(mC, u1, 0);
            }
        }
        mW.Fan(b, mW.VertexCount() - b, mW.Flip());
    }

    // Fills the outer wedge at B with a fan around B, from the outer corner of the incoming
    // segment to that of the outgoing one. Lp and Ln are the lengths of the two segments; u runs
    // from u0 to u1 over the first and to u2 over the second.
    void Join(const P2<T>& B, T Lp, T Ln, const P2<T>& dP, const P2<T>& dN, T u0, T u1, T u2)
    {
        const T hw = mHw;
        const T s = mS;
        if (std::min(Lp, Ln) < std::fabs(std::tan(s / 2) * hw))
            return;
        const T abs = std::fabs(s);
        // Whole steps that fit into half the turn. With steps of 22.5 degrees and a turn of 120
        // degrees, K is 2 and the rim lies at 0, 22.5, 45, 60, 82.5, 105 and 120 degrees: 8
        // vertices with the centre and 6 triangles.
        const int K = static_cast<int>(abs / mSigma);
        const int b = mW.VertexCount();
        const P2<T> n = Normal(dP);
        // The outer normal: the side opposite to the inner corner. The angle of `rim` starts there
        // and turns towards dP, the way the path bends.
        const P2<T> w = s > 0 ? P2<T>{-n.x, -n.y, 0} : n;
        const T v = s > 0 ? T(1) : T(0);
        auto rim = [&](T a) { return P2<T>{B.x + hw * (dP.x * std::sin(a) + w.x * std::cos(a)),
                                           B.y + hw * (dP.y * std::sin(a) + w.y * std::cos(a)), mZ}; };
        V({B.x, B.y, mZ}, u1, T(0.5));
        const T denomP = Lp + abs * hw, denomN = Ln + abs * hw;
        // The same fraction that Segment calls uMid, so the texture has no jump between the body
        // and the fan.
        V(rim(0), u0 + (u1 - u0) * Lp / denomP, v);
        for (int j = 1; j <= K; ++j)
            V(rim(static_cast<T>(j) * mSigma), u0 + (u1 - u0) * (Lp + static_cast<T>(j) * mSigma * hw) / denomP, v);
        V(rim(abs), u1, v);
        for (int j = 1; j <= K; ++j)
            V(rim(abs + static_cast<T>(j) * mSigma), u1 + (u2 - u1) * hw * static_cast<T>(j) * mSigma / denomN, v);
        const P2<T> nN = Normal(dN);
        const P2<T> w2 = s > 0 ? P2<T>{-nN.x, -nN.y, 0} : nN;
        // The last point comes from the next direction's normal rather than from another sine and
        // cosine, so it coincides with the start corner of the next segment.
        V({B.x + hw * w2.x, B.y + hw * w2.y, mZ}, u1 + (u2 - u1) * hw * abs / denomN, v);
        // Around B the rim runs one way for s > 0 and the other way for s < 0, so the swap depends
        // on the side as well as on Flip. That keeps the winding equal to the segments'.
        mW.Fan(b, mW.VertexCount() - b, (s > 0) == mW.Flip());
    }

    // A half circle around the end point P, bulging along d, which must point away from the line.
    // WalkSausage passes the reversed first direction for the start of the line.
    void Cap(const P2<T>& P, T L, const P2<T>& d, T u0, T u1)
    {
        const T hw = mHw;
        const P2<T> n = Normal(d);
        const int b = mW.VertexCount();
        V({P.x, P.y, mZ}, u1, T(0.5));
        V({P.x - hw * n.x, P.y - hw * n.y, mZ}, u1, 1);
        for (int j = 1; j <= mN; ++j)
        {
            const T a = static_cast<T>(j) * mSigma;
            // u runs on past u1 by the arc length. With L = 10, half width 2, u0 = 0.5 and u1 = 1
            // the last rim vertex gets about 1.31. A zero length would divide by zero, so u1 is
            // used instead.
            const T u = L > 0 ? u0 + (u1 - u0) * (L + a * hw) / L : u1;
            V({P.x + hw * (d.x * std::sin(a) - n.x * std::cos(a)), P.y + hw * (d.y * std::sin(a) - n.y * std::cos(a)),
               mZ},
              u, 1);
        }
        mW.Fan(b, mW.VertexCount() - b, mW.Flip());
    }

    int ArcSegments() const { return mN; }

private:
    void V(const P2<T>& p, T u, T v) { mW.Vertex(p.x, p.y, p.z, u, v); }

    Writer<T>& mW;
    T mHw, mZ;
    int mN;
    T mSigma;
    T mS = 0;
    P2<T> mC{0, 0, 0};
};

// Records an inclusive range of index positions for one source segment. `raise` shifts the three
// source numbers alike, so polylines sharing one mapping object can be kept apart.
void AddMapping(Devices::LineMappings& mappings, int first, int last, const SegmentIndexDesc& d, int raise)
{
    Devices::LineMappings::Record r;
    r.firstOutput = first;
    r.lastOutput = last;
    r.sourceVertex0 = d.first + raise;
    r.sourceVertex1 = d.second + raise;
    r.lineIndex = d.third + raise;
    mappings.Add(r);
}

// Needs at least two points, because it reads the first length and direction at once. Directions
// and lengths are indexed one below the point they lead to: segment k - 1 ends at point k.
template <class T>
void WalkSausage(const Prepared<T>& q, Writer<T>& writer, T hw, Devices::LineMappings& mappings, bool caps,
                 int raise)
{
    const int m = q.Count();
    SausageWalk<T> walk(writer, hw, T(0.001));
    P2<T> A = q.points[0];
    T u0 = 0, u1 = q.U(q.lengths[0]);
    T current = q.lengths[0];
    if (caps)
    {
        const P2<T> back{-q.directions[0].x, -q.directions[0].y, 0};
        walk.Cap(A, q.lengths[0], back, 0, u1);
    }
    for (int k = 1; k <= m - 2; ++k)
    {
        const P2<T>& B = q.points[static_cast<size_t>(k)];
        const T next = q.lengths[static_cast<size_t>(k)] - q.lengths[static_cast<size_t>(k - 1)];
        const T u2 = q.U(q.lengths[static_cast<size_t>(k)]);
        // Taken before the segment is written, so that its record covers the triangles of the body
        // and of the join at its end. A join thus counts towards the segment before it.
        const int noted = writer.IndexCount();
        walk.Segment(A, B, current, q.directions[static_cast<size_t>(k - 1)], q.directions[static_cast<size_t>(k)],
                     u0, u1);
        walk.Join(B, current, next, q.directions[static_cast<size_t>(k - 1)], q.directions[static_cast<size_t>(k)],
                  u0, u1, u2);
        AddMapping(mappings, noted, writer.IndexCount() - 1, q.descriptors[static_cast<size_t>(k - 1)], raise);
        A = B;
        current = next;
        u0 = u1;
        u1 = u2;
    }
    const P2<T>& B = q.points[static_cast<size_t>(m - 1)];
    const int noted = writer.IndexCount();
    const P2<T>& last = q.directions[static_cast<size_t>(m - 2)];
    // Passing the same direction twice makes the cross product 0, which gives a square end without
    // a bend. The end u is exactly 1 and not a rounded fraction.
    walk.Segment(A, B, current, last, last, u0, T(1));
    if (caps)
        walk.Cap(B, current, last, u0, T(1));
    // Written after the cap, so the end cap's triangles belong to the last segment's record.
    AddMapping(mappings, noted, writer.IndexCount() - 1, q.descriptors[static_cast<size_t>(m - 2)], raise);
}

// Writes one quadrilateral whose ends are the nib placed at A and at B. As the nib keeps its
// direction, an untwisted neighbour starts from the very corners used here and no join is needed.
// The drawn width varies with the stroke: full across the nib, zero along it.
template <class T>
void RibbonSegment(Writer<T>& writer, const P2<T>& A, const P2<T>& B, T L, const P2<T>& dP, const P2<T>& dN, T u0,
                   T u1, T nibAngle, T hw)
{
    const T ca = std::cos(nibAngle), sa = std::sin(nibAngle);
    // The sine is negated because y points down, so a positive angle in radians turns the nib
    // counterclockwise on the screen. Angle 0 gives a horizontal nib of offset (hw, 0).
    const P2<T> o{hw * ca, -hw * sa, 0};
    // Tells on which side of the stroke the +o end of the nib lies. It decides the v values and
    // the winding, so both stay consistent when the stroke runs the other way.
    const bool nibSide = ca * dP.y - (-sa) * dP.x > 0;
    const T vPlus = nibSide ? T(1) : T(0), vMinus = 1 - vPlus;
    const int b = writer.VertexCount();
    writer.Vertex(A.x + o.x, A.y + o.y, 0, u0, vPlus);
    writer.Vertex(A.x - o.x, A.y - o.y, 0, u0, vMinus);
    const bool sideP = dP.x * (-sa) - dP.y * ca > 0;
    const bool sideN = dN.x * (-sa) - dN.y * ca > 0;
    const T t = dP.x * dN.y - dP.y * dN.x;
    // The nib swaps sides when the next direction crosses the nib's own line. Nearly parallel
    // directions are excluded because their edges have no usable crossing.
    const bool twist = sideP != sideN && std::fabs(t) >= T(1e-6);
    if (!twist)
    {
        writer.Vertex(B.x - o.x, B.y - o.y, 0, u1, vMinus);
        writer.Vertex(B.x + o.x, B.y + o.y, 0, u1, vPlus);
    }
    else
    {
        // Cuts this segment's edge from s with the next segment's edge through q, and derives u
        // from the distance along this edge. For a zero length it falls back to u0.
        auto X = [&](const P2<T>& s, const P2<T>& q)
        {
            P2<T> x{B.x, B.y, 0};
            Intersect(s, dP, q, dN, x);
            const T along = std::hypot(x.x - s.x, x.y - s.y);
            return std::pair<P2<T>, T>{x, L > 0 ? u0 + along * (u1 - u0) / L : u0};
        };
        const P2<T> aPlus{A.x + o.x, A.y + o.y, 0}, aMinus{A.x - o.x, A.y - o.y, 0};
        const P2<T> bPlus{B.x + o.x, B.y + o.y, 0}, bMinus{B.x - o.x, B.y - o.y, 0};
        // Each case replaces one end corner by the crossing and writes the minus side before the
        // plus side, as in the untwisted case, which the fan relies on. A (0,0), B (0,10), angle
        // 0, half width 2 and next direction (-0.6, -0.8) land here: the end corners become (-2,
        // 4.67) and (2, 10), with u at 0.467 of the way for the first.
        if (t > 0 && nibSide)
        {
            const auto x = X(aMinus, bPlus);
            writer.Vertex(x.first.x, x.first.y, 0, x.second, 0);
            writer.Vertex(bPlus.x, bPlus.y, 0, u1, 1);
        }
        else if (t > 0)
        {
            const auto x = X(aPlus, bMinus);
            writer.Vertex(bMinus.x, bMinus.y, 0, u1, 1);
            writer.Vertex(x.first.x, x.first.y, 0, x.second, 0);
        }
        else if (nibSide)
        {
            const auto x = X(aPlus, bMinus);
            writer.Vertex(bMinus.x, bMinus.y, 0, u1, 0);
            writer.Vertex(x.first.x, x.first.y, 0, x.second, 1);
        }
        else
        {
            const auto x = X(aMinus, bPlus);
            writer.Vertex(x.first.x, x.first.y, 0, x.second, 1);
            writer.Vertex(bPlus.x, bPlus.y, 0, u1, 0);
        }
    }
    writer.Fan(b, 4, !nibSide);
}

// The item that maps pixels back to the world and draws the mesh.
Devices::IRenderItem* MakeItem(Devices::ADrawContext& context, Devices::VertexBufferBuilder& vertices,
                               Devices::IndexBufferBuilder& indices, Devices::LineMappings* mappings,
                               Devices::EffectInstance* effect)
{
    Devices::AVirtualDevice* device = context.VirtualDevice();
    Objects::AutoPtr<Devices::AVertexBuffer> vb(vertices.ToVertexBuffer(device, 0, 3, 2, true));
    Objects::AutoPtr<Devices::AIndexBuffer> ib(indices.ToIndexBuffer(device, false, 0, 3, 2, true));
    // Without both buffers there is nothing to draw; returning here also keeps a failed mesh out
    // of the counters.
    if (!vb || !ib)
        return nullptr;
    Objects::AutoPtr<Devices::SimpleMesh> mesh(
        new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.Get(), ib.Get()));
    LineMeshCounters::CountMesh(static_cast<uint32_t>(vertices.VertexCount()));
    // The vertices are pixels, so the item's world matrix leads back: pixels to device
    // coordinates, then through the inverse projection into the view's locale. The width in pixels
    // therefore holds for the view and viewport in force during the build.
    Objects::AutoPtr<Objects::SharedMatrix> m(new Objects::SharedMatrix(context.ViewLocaleProjInverse()));
    StylizationEngine::AddScreenToNDCTransform(context, m.Get());
    if (mappings && mappings->Count() > 0)
        mesh->LineIndexMapping(mappings);
    auto* item = new Devices::RenderItem();
    // The reference taken here goes to the caller.
    item->AddRef();
    item->RenderGeometry(mesh.Get());
    item->EffectInst(effect);
    item->WorldMatrix(m.Get());
    // The matrix already accounts for the whole way from pixels to the view's locale; a parent's
    // transform on top would move the line away.
    item->IgnoreParentTransform(true);
    return item;
}

// Model points go through the item's world matrix, whose output is relative
// to `locale`, re-expressed in the view's locale, then the view-locale
// projection.
template <class T>
Projection<T> ProjectionFor(Devices::ADrawContext& context, Objects::SharedMatrix* world, Objects::ALocale* locale,
                            bool screenSpace, Objects::ADevMatrix& storage)
{
    Projection<T> p;
    // The default projection has no matrix and thus passes the points through as pixels; world and
    // locale are ignored.
    if (screenSpace)
        return p;
    Objects::ADevMatrix model = world ? world->Matrix() : Objects::ADevMatrix();
    if (locale != context.ViewLocale())
        model = Objects::ALocaleStrategy::CalculateTransform(model, locale, context.ViewLocale());
    // The product is stored in the caller's matrix because the projection keeps a pointer to it; a
    // local would be gone on return.
    storage = Objects::ADevMatrix::Multiply(model, context.ViewLocaleProjMatrix());
    p.matrix = &storage;
    const vec2<int> size = context.ViewportSize();
    p.width = static_cast<T>(size.x);
    p.height = static_cast<T>(size.y);
    return p;
}

Devices::AVertexFormat* TexturedFormat()
{
    return Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFTexCoord0);
}
} // namespace

template <class T>
Devices::IRenderGeom* StylizationEngine::Tessellate(Devices::AVirtualDevice& device, Objects::ListOfPoints3D<T>& points)
{
    // One point makes no line. The points are neither projected nor simplified here: they go into
    // the strip as they are, narrowed to float, and duplicates stay.
    if (points.Count() < 2)
        return nullptr;
    Devices::VertexBufferBuilder vertices(points.Count(), Devices::FormatCache::Acquire(Devices::eVFPosition));
    for (int i = 0; i < points.Count(); ++i)
        vertices.AddPosition(static_cast<float>(points[i].x), static_cast<float>(points[i].y),
                             static_cast<float>(points[i].z));
    Objects::AutoPtr<Devices::AVertexBuffer> vb(vertices.ToVertexBuffer(&device, 0, 3, 2, true));
    if (!vb)
        return nullptr;
    auto* mesh = new Devices::SimpleMesh(Objects::EPRIMITIVE_LINESTRIP, vb.Get());
    // The caller receives this reference and has to release it.
    mesh->AddRef();
    LineMeshCounters::CountMesh(static_cast<uint32_t>(points.Count()));
    return mesh;
}

template <class T>
Devices::IRenderItem* StylizationEngine::TessellateSausage(Devices::ADrawContext& context,
                                                           Objects::ListOfPoints3D<T>* points,
                                                           Objects::SharedMatrix* world, Objects::ALocale* locale,
                                                           Devices::EffectInstance* effect, float width,
                                                           bool screenSpace, const SegmentIndexDescList* descriptors)
{
    if (!points)
        return nullptr;
    Objects::ADevMatrix storage;
    const Prepared<T> q =
        PreparePolyline(*points, ProjectionFor<T>(context, world, locale, screenSpace, storage), descriptors);
    if (q.Count() < 2)
        return nullptr;
    Devices::VertexBufferBuilder vertices(TexturedFormat());
    Devices::IndexBufferBuilder indices(64, false);
    // The address of the point list enters the mapping as a plain integer.
    Objects::AutoPtr<Devices::LineMappings> mappings(new Devices::LineMappings(reinterpret_cast<uintptr_t>(points)));
    Writer<T> writer(vertices, indices, CheckFlipOrientation(context), nullptr);
    // The item form has no caps and no texture matrix, and its mapping starts empty, so source
    // numbers need no shift.
    WalkSausage(q, writer, static_cast<T>(width) * T(0.5), *mappings, false, 0);
    return MakeItem(context, vertices, indices, mappings.Get(), effect);
}

template <class T>
bool StylizationEngine::TessellateSausage(Devices::ADrawContext& context, Devices::VertexBufferBuilder& vertices,
                                          Devices::IndexBufferBuilder& indices, Devices::LineMappings* mappings,
                                          Objects::ListOfPoints3D<T>* points, Objects::SharedMatrix* world,
                                          Objects::ALocale* locale, float width, bool screenSpace,
                                          const float* textureMatrix, bool roundCaps,
                                          const SegmentIndexDescList* descriptors)
{
    if (!points || !mappings)
        return false;
    Objects::ADevMatrix storage;
    const Prepared<T> q =
        PreparePolyline(*points, ProjectionFor<T>(context, world, locale, screenSpace, storage), descriptors);
    // Tested before anything is written: when false is returned, both builders and the mapping are
    // as they were.
    if (q.Count() < 2)
        return false;
    Writer<T> writer(vertices, indices, CheckFlipOrientation(context), textureMatrix);
    // The builders may already hold earlier polylines. Without descriptors the own numbering
    // starts at 0 again, so it is raised by the records already present: after 3 records the first
    // segment becomes {3, 4, 3}. Given descriptors are taken as they stand.
    const int raise = descriptors ? 0 : mappings->Count();
    WalkSausage(q, writer, static_cast<T>(width) * T(0.5), *mappings, roundCaps, raise);
    return true;
}

template <class T>
Devices::IRenderItem* StylizationEngine::TessellateRibbon(Devices::ADrawContext& context,
                                                          Objects::ListOfPoints3D<T>* points,
                                                          Objects::SharedMatrix* world, Objects::ALocale* locale,
                                                          Devices::EffectInstance* effect, float width,
                                                          float nibAngle, bool screenSpace,
                                                          const SegmentIndexDescList* descriptors)
{
    if (!points)
        return nullptr;
    Objects::ADevMatrix storage;
    const Prepared<T> q =
        PreparePolyline(*points, ProjectionFor<T>(context, world, locale, screenSpace, storage), descriptors);
    if (q.Count() < 2)
        return nullptr;
    Devices::VertexBufferBuilder vertices(TexturedFormat());
    Devices::IndexBufferBuilder indices(64, false);
    Objects::AutoPtr<Devices::LineMappings> mappings(new Devices::LineMappings(reinterpret_cast<uintptr_t>(points)));
    Writer<T> writer(vertices, indices, false, nullptr);
    const T hw = static_cast<T>(width) * T(0.5);
    const int m = q.Count();
    P2<T> A = q.points[0];
    T u0 = 0;
    // With two points this loop doesn't run and the code after it draws the one segment. The next
    // direction is passed along so that RibbonSegment can detect a twist at the end point.
    for (int k = 1; k <= m - 2; ++k)
    {
        const T u1 = q.U(q.lengths[static_cast<size_t>(k - 1)]);
        // The length of this segment, the one the twist lies on.
        const T length = q.lengths[static_cast<size_t>(k - 1)] - (k >= 2 ? q.lengths[static_cast<size_t>(k - 2)] : T(0));
        const int noted = writer.IndexCount();
        RibbonSegment(writer, A, q.points[static_cast<size_t>(k)], length, q.directions[static_cast<size_t>(k - 1)],
                      q.directions[static_cast<size_t>(k)], u0, u1, static_cast<T>(nibAngle), hw);
        AddMapping(*mappings, noted, writer.IndexCount() - 1, q.descriptors[static_cast<size_t>(k - 1)], 0);
        A = q.points[static_cast<size_t>(k)];
        u0 = u1;
    }
    const int noted = writer.IndexCount();
    const T lastLength = q.lengths[static_cast<size_t>(m - 2)] - (m >= 3 ? q.lengths[static_cast<size_t>(m - 3)] : T(0));
    // The last direction stands in for the missing next one, which rules out a twist, and u ends
    // at exactly 1.
    RibbonSegment(writer, A, q.points[static_cast<size_t>(m - 1)], lastLength, q.directions[static_cast<size_t>(m - 2)],
                  q.directions[static_cast<size_t>(m - 2)], u0, T(1), static_cast<T>(nibAngle), hw);
    AddMapping(*mappings, noted, writer.IndexCount() - 1, q.descriptors[static_cast<size_t>(m - 2)], 0);
    return MakeItem(context, vertices, indices, mappings.Get(), effect);
}

// The template bodies live in this source file, so other files can link just the types
// instantiated here: float and double. A new template method or a changed signature has to be
// repeated in this macro.
#define VYX_TESSELLATORS(T)                                                                                   \
    template VYX_GRAPHICS_API Devices::IRenderGeom* StylizationEngine::Tessellate<T>(                         \
        Devices::AVirtualDevice&, Objects::ListOfPoints3D<T>&);                                               \
    template VYX_GRAPHICS_API Devices::IRenderItem* StylizationEngine::TessellateSausage<T>(                  \
        Devices::ADrawContext&, Objects::ListOfPoints3D<T>*, Objects::SharedMatrix*, Objects::ALocale*,       \
        Devices::EffectInstance*, float, bool, const SegmentIndexDescList*);                                  \
    template VYX_GRAPHICS_API bool StylizationEngine::TessellateSausage<T>(                                   \
        Devices::ADrawContext&, Devices::VertexBufferBuilder&, Devices::IndexBufferBuilder&,                  \
        Devices::LineMappings*, Objects::ListOfPoints3D<T>*, Objects::SharedMatrix*, Objects::ALocale*, float, \
        bool, const float*, bool, const SegmentIndexDescList*);                                               \
    template VYX_GRAPHICS_API Devices::IRenderItem* StylizationEngine::TessellateRibbon<T>(                   \
        Devices::ADrawContext&, Objects::ListOfPoints3D<T>*, Objects::SharedMatrix*, Objects::ALocale*,       \
        Devices::EffectInstance*, float, float, bool, const SegmentIndexDescList*);
VYX_TESSELLATORS(float)
VYX_TESSELLATORS(double)
#undef VYX_TESSELLATORS

void StylizationEngine::SimpleMeshToPointList(Objects::ListOfPoints3D<float>& points, Devices::SimpleMesh* mesh)
{
    // The list is left as it is for a null mesh. The mesh forms below then pass on an empty list
    // and return null.
    if (!mesh)
        return;
    const std::vector<vec3<float>> positions = mesh->Positions();
    // Walking the indices gives the drawing order, with a vertex repeated as often as it is drawn.
    // Indices beyond the positions are skipped, and points are appended without clearing the list
    // first.
    for (uint32_t i : mesh->DrawIndices())
        if (i < positions.size())
            points.Add(positions[i]);
}

Devices::IRenderItem* StylizationEngine::TessellateSausage(Devices::ADrawContext& context, Devices::SimpleMesh* mesh,
                                                           Objects::SharedMatrix* world, Objects::ALocale* locale,
                                                           Devices::EffectInstance* effect, float width,
                                                           const SegmentIndexDescList* descriptors)
{
    Objects::ListOfPoints3D<float> points;
    SimpleMeshToPointList(points, mesh);
    // The positions are model-space, hence false for screenSpace: they go through world, locale
    // and projection.
    return TessellateSausage<float>(context, &points, world, locale, effect, width, false, descriptors);
}

Devices::IRenderItem* StylizationEngine::TessellateRibbon(Devices::ADrawContext& context, Devices::SimpleMesh* mesh,
                                                          Objects::SharedMatrix* world, Objects::ALocale* locale,
                                                          Devices::EffectInstance* effect, float width,
                                                          float nibAngle, const SegmentIndexDescList* descriptors)
{
    Objects::ListOfPoints3D<float> points;
    SimpleMeshToPointList(points, mesh);
    return TessellateRibbon<float>(context, &points, world, locale, effect, width, nibAngle, false, descriptors);
}
} // namespace Vyx::Graphics
