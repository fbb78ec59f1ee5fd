/*
 * Answers how world-space boxes, points, segments and triangles lie to a selection region:
 * outside, crossing or inside, with a depth for the view-based regions. The mesh tests turn
 * indexed positions into world triangles and pass each one to the region's own CompareTriangle.
 * The 2D regions project to the window and share one classification, for which each shape supplies
 * a point test, an outline test and one pixel of its own; the point region works in normalized
 * device coordinates instead. Its Initialize prepares the planes and the pick segment that its box
 * test uses, so it has to run again when the view changes. Spheres are compared in world space,
 * cubes in their own space through the inverse of their matrix, and both report depth 0.
 */
#include <algorithm>
#include <cmath>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/devices/selection/CubeRegion.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/devices/selection/SphereRegion.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/SharedMatrix.h"

// The geometric tests of the selection regions: boxes, points, segments and
// triangles against points, rectangles, polygons, spheres and cubes.

namespace Vyx::Devices
{
using Vyx::Objects::ADevMatrix;
using Vyx::Objects::Intern;
using Vyx::Objects::UString;

namespace
{
// Twice the signed area of the triangle o, a, b: the sign tells on which side of the line oa the
// point b lies, and zero means the three are collinear. For o (0,0), a (4,0), b (0,4) it is 4 * 4
// - 0 * 0 = 16; swapping a and b gives -16.
float Cross(const vec2<float>& o, const vec2<float>& a, const vec2<float>& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Checks only the bounding rectangle of ab, so it is right only for a p already known to be
// collinear with a and b; SegmentsMeet calls it after a zero Cross.
bool OnSegment(const vec2<float>& a, const vec2<float>& b, const vec2<float>& p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Whether two closed segments meet.
bool SegmentsMeet(const vec2<float>& a, const vec2<float>& b, const vec2<float>& c, const vec2<float>& d)
{
    // d1 and d2 tell the sides of line cd on which a and b lie, d3 and d4 the sides of line ab for
    // c and d.
    const float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    // A proper crossing needs strictly opposite signs in both pairs. For (0,0)-(4,4) against
    // (0,4)-(4,0) the four values are -16, 16, 16 and -16, so they cross.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // A zero puts an end point on the other line, which counts only if it also lies between that
    // segment's ends. This covers touching and overlapping collinear segments, and segments shrunk
    // to a point, which other functions here pass on purpose.
    return (d1 == 0 && OnSegment(c, d, a)) || (d2 == 0 && OnSegment(c, d, b)) ||
           (d3 == 0 && OnSegment(a, b, c)) || (d4 == 0 && OnSegment(a, b, d));
}

// The parameter (0 to 1) of the point of segment ab nearest to p.
float NearestParameter(const vec2<float>& a, const vec2<float>& b, const vec2<float>& p)
{
    // Projects p onto the line and clamps to the ends: for a (0,0), b (10,0), p (3,4) the result
    // is 30 / 100 = 0.3.
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // A segment without length has a as its only point; returning here also avoids dividing by
    // zero.
    if (len2 <= 0.0f)
        return 0.0f;
    return std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
}

// Barycentric weights of p in the triangle abc; false outside it (or for a
// triangle without area).
bool Barycentric(const vec2<float>& a, const vec2<float>& b, const vec2<float>& c, const vec2<float>& p,
                 float& u, float& v, float& w)
{
    // Dividing by the signed area cancels the winding, so clockwise and counterclockwise triangles
    // give the same weights.
    const float area = Cross(a, b, c);
    if (area == 0.0f)
        return false;
    // u belongs to a, v to b and w to c. For a (0,0), b (4,0), c (0,4) and p (1,1) the area value
    // is 16 and the weights are 8/16, 4/16 and the remaining 0.25. A point on an edge has a zero
    // weight and still counts as inside.
    u = Cross(b, c, p) / area;
    v = Cross(c, a, p) / area;
    w = 1.0f - u - v;
    return u >= 0.0f && v >= 0.0f && w >= 0.0f;
}

vec2<float> XY(const vec3<float>& p)
{
    return {p.x, p.y};
}

float Distance(const vec3<float>& a, const vec3<float>& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The 3D counterpart of NearestParameter, returning the distance itself; a segment without length
// is measured from a.
float SegmentDistance(const vec3<float>& a, const vec3<float>& b, const vec3<float>& p)
{
    const vec3<float> d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
    float t = 0.0f;
    if (len2 > 0.0f)
        t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y + (p.z - a.z) * d.z) / len2, 0.0f, 1.0f);
    return Distance(vec3<float>{a.x + d.x * t, a.y + d.y * t, a.z + d.z * t}, p);
}

// Bits 0, 1 and 2 of the index choose the maximum on x, y and z: corner 5 (binary 101) is max x,
// min y, max z. Coordinates are narrowed to float here.
void Corners(const Vyx::Objects::SBox3& box, vec3<float> out[8])
{
    for (int i = 0; i < 8; ++i)
        out[i] = {static_cast<float>((i & 1) ? box.mMax.x : box.mMin.x),
                  static_cast<float>((i & 2) ? box.mMax.y : box.mMin.y),
                  static_cast<float>((i & 4) ? box.mMax.z : box.mMin.z)};
}
} // namespace

// ---- ISelectionRegion ----

int ISelectionRegion::CompareToBoundingBox(const SelectionContext&, NodeState*, const Vyx::Objects::SBox3&)
{
    // Without a shape to test, the base claims neither that the box can be skipped nor that it is
    // wholly covered.
    return eRegionCrossing;
}

// The base comparisons accept nothing, yet still write the depth, so callers can read it whatever
// the result. The overrides keep to that by zeroing depth before any early return.
int ISelectionRegion::ComparePoint(const vec3<float>&, float& depth) const
{
    depth = 0.0f;
    return eRegionOutside;
}

int ISelectionRegion::CompareSegment(const vec3<float>&, const vec3<float>&, float& depth) const
{
    depth = 0.0f;
    return eRegionOutside;
}

int ISelectionRegion::CompareTriangle(const vec3<float>&, const vec3<float>&, const vec3<float>&,
                                      float& depth) const
{
    depth = 0.0f;
    return eRegionOutside;
}

// The base claims nothing about the shape; a region that can prove it is convex overrides this.
bool ISelectionRegion::IsConvex() const
{
    return false;
}

namespace
{
// Compares each triangle in world space; `inside` asks for every triangle
// wholly in the region, else for one that meets it. The nearest depth of the
// triangles that count must not pass `limit`, which it then becomes.
bool TestTriangles(const ISelectionRegion& region, bool inside, int count, const int* indices, int stride,
                   const float* positions, const ADevMatrix& world, const Vyx::Objects::ALocale* locale,
                   float& limit,
                   vec3<float> (*toWorld)(const float*, const ADevMatrix&, const Vyx::Objects::ALocale*))
{
    // Positions are stepped by stride counted in floats, so fewer than three could not hold a
    // point.
    if (count <= 0 || !indices || !positions || stride < 3)
        return false;
    bool any = false;
    float nearest = 0.0f;
    for (int t = 0; t < count; ++t)
    {
        vec3<float> v[3];
        for (int k = 0; k < 3; ++k)
        {
            // Three indices make a triangle, each naming a vertex. A negative one fails the whole
            // test, not just its triangle, and leaves limit as it was.
            const int i = indices[3 * t + k];
            if (i < 0)
                return false;
            v[k] = toWorld(positions + size_t(i) * size_t(stride), world, locale);
        }
        float depth = 0.0f;
        const int where = region.CompareTriangle(v[0], v[1], v[2], depth);
        // For containment, crossing counts as a failure; for crossing, both inside and crossing
        // count as a hit.
        if (inside ? where != eRegionInside : where == eRegionOutside)
        {
            // One triangle not wholly inside settles containment for the mesh, while the crossing
            // test just goes on to the next.
            if (inside)
                return false;
            continue;
        }
        // The any flag, not a large starting value, makes the first counted triangle set nearest.
        if (!any || depth < nearest)
            nearest = depth;
        any = true;
    }
    // A hit exactly at limit still passes. On failure limit is untouched, so only an accepted mesh
    // tightens it: with limit 0.5, a nearest depth of 0.3 passes and leaves 0.3 for the next mesh
    // to beat, while 0.6 is refused.
    if (!any || nearest > limit)
        return false;
    limit = nearest;
    return true;
}
} // namespace

bool ISelectionRegion::TestTrianglesIn(int count, const int* indices, int stride, const float* positions,
                                       const ADevMatrix& world, const Vyx::Objects::ALocale* locale,
                                       const SelectionContext&, NodeState&, float& limit)
{
    return TestTriangles(*this, true, count, indices, stride, positions, world, locale, limit, &ToWorld);
}

bool ISelectionRegion::TestTrianglesCrossing(int count, const int* indices, int stride,
                                             const float* positions, const ADevMatrix& world,
                                             const Vyx::Objects::ALocale* locale, const SelectionContext&,
                                             NodeState&, float& limit)
{
    return TestTriangles(*this, false, count, indices, stride, positions, world, locale, limit, &ToWorld);
}

vec3<float> ISelectionRegion::GetIntersectionPoint(IRenderGeom* geometry, NodeState&)
{
    if (!geometry || geometry->ModelBox().IsEmpty())
        return {0.0f, 0.0f, 0.0f};
    const Vyx::Objects::Box3& b = geometry->ModelBox();
    return {(b.mMin.x + b.mMax.x) * 0.5f, (b.mMin.y + b.mMax.y) * 0.5f, (b.mMin.z + b.mMax.z) * 0.5f};
}

// ---- ISelectionRegion2D ----

bool ISelectionRegion2D::ProjectToNDC(const vec3<float>& p, vec3<float>& ndc) const
{
    // The point is a row vector with an implied fourth component of 1, so each output sums down a
    // matrix column and row 3 is the translation.
    const ADevMatrix& m = ViewProjMatrix();
    const float x = p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0);
    const float y = p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1);
    const float z = p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2);
    const float w = p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3);
    // Points at or behind the eye have no meaningful projection, as the division would mirror
    // them. The negated comparison also refuses a NaN w; ndc is not written on failure.
    if (!(w > 0.0f))
        return false;
    ndc = {x / w, y / w, z / w};
    return true;
}

bool ISelectionRegion2D::ToWindow(const vec3<float>& p, vec3<float>& pixel) const
{
    vec3<float> ndc;
    if (!ProjectToNDC(p, ndc))
        return false;
    const vec2<float> window = WindowSize();
    // Window y grows downwards while device y grows upwards, hence the flip. In an 800 by 600
    // window (0,0) becomes (400,300) and (-1,1) becomes (0,0). The z stays the projected depth,
    // unscaled, for DepthAccepted.
    pixel = {(ndc.x + 1.0f) * 0.5f * window.x, (1.0f - ndc.y) * 0.5f * window.y, ndc.z};
    return true;
}

// Expects one to three points already projected by ToWindow. Depth plays no part here; callers
// have checked it before.
int ISelectionRegion2D::Classify(const vec3<float>* pixels, int count, bool closed) const
{
    int inside = 0;
    for (int i = 0; i < count; ++i)
        if (ContainsWindowPoint(XY(pixels[i])))
            ++inside;
    // A closed run has an extra edge back to the first point; a single point has none, so it can
    // only be inside or outside.
    const int edges = count < 2 ? 0 : (closed ? count : count - 1);
    bool crossing = false;
    for (int i = 0; i < edges && !crossing; ++i)
        crossing = CrossesOutline(XY(pixels[i]), XY(pixels[(i + 1) % count]));
    // All points inside is not enough for a region with a dent, since an edge between two inside
    // points may leave and re-enter it; the outline test catches that.
    if (inside == count && !crossing)
        return eRegionInside;
    if (inside > 0 || crossing)
        return eRegionCrossing;
    if (count == 3)
    {
        // A region wholly inside the triangle.
        float u, v, w;
        // With no corner inside and no edge crossing, the region is either wholly within the
        // triangle or wholly apart from it, so one pixel of the region decides.
        if (Barycentric(XY(pixels[0]), XY(pixels[1]), XY(pixels[2]), AnyPixel(), u, v, w))
            return eRegionCrossing;
    }
    return eRegionOutside;
}

int ISelectionRegion2D::ComparePoint(const vec3<float>& p, float& depth) const
{
    vec3<float> q;
    depth = 0.0f;
    // DepthAccepted reads q.z, which ToWindow fills only on success, so the order of the two tests
    // matters.
    if (!ToWindow(p, q) || !DepthAccepted(q.z))
        return eRegionOutside;
    depth = q.z;
    return Classify(&q, 1, false);
}

int ISelectionRegion2D::CompareSegment(const vec3<float>& a, const vec3<float>& b, float& depth) const
{
    vec3<float> q[2];
    depth = 0.0f;
    // Both ends must project and have an accepted depth; nothing is clipped, so one refused end
    // refuses the whole segment.
    if (!ToWindow(a, q[0]) || !ToWindow(b, q[1]) || !DepthAccepted(q[0].z) || !DepthAccepted(q[1].z))
        return eRegionOutside;
    // The reported depth is that of the nearer end, not of the place where the segment meets the
    // region.
    depth = std::min(q[0].z, q[1].z);
    return Classify(q, 2, false);
}

int ISelectionRegion2D::CompareTriangle(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c,
                                        float& depth) const
{
    vec3<float> q[3];
    depth = 0.0f;
    if (!ToWindow(a, q[0]) || !ToWindow(b, q[1]) || !ToWindow(c, q[2]))
        return eRegionOutside;
    // As with segments, one corner at a refused depth refuses the whole triangle.
    for (const vec3<float>& v : q)
        if (!DepthAccepted(v.z))
            return eRegionOutside;
    depth = std::min({q[0].z, q[1].z, q[2].z});
    return Classify(q, 3, true);
}

int ISelectionRegion2D::CompareToBoundingBox(const SelectionContext&, NodeState*,
                                             const Vyx::Objects::SBox3& box)
{
    if (box.IsEmpty())
        return eRegionOutside;
    vec3<float> corners[8];
    Corners(box, corners);
    // Starting bounds beyond any expected pixel or depth, inverted so that the first corner
    // replaces them all.
    vec2<float> lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    float zMin = 1e30f, zMax = -1e30f;
    for (const vec3<float>& c : corners)
    {
        vec3<float> q;
        if (!ToWindow(c, q))
            return eRegionCrossing; // reaches behind the eye: no screen bounds
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        zMin = std::min(zMin, q.z);
        zMax = std::max(zMax, q.z);
    }
    // The box is dropped only if its whole depth range misses the accepted one; a partial overlap
    // may still cross.
    if (zMax < mNearFar.x || zMin > mNearFar.y)
        return eRegionOutside;
    // A cheap rejection by the two screen rectangles before the outline tests. Touching rectangles
    // are kept.
    vec2<float> rlo, rhi;
    BoundingBox(rlo, rhi);
    if (hi.x < rlo.x || lo.x > rhi.x || hi.y < rlo.y || lo.y > rhi.y)
        return eRegionOutside;
    // The screen bounds of the box against the region's area.
    const vec2<float> quad[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    // Being inside needs the full depth range accepted as well as all four screen corners in the
    // region with no side crossing the outline. The screen rectangle covers the projected box, so
    // this may answer crossing for a box that just fits, but not the reverse.
    bool inside = zMin >= mNearFar.x && zMax <= mNearFar.y;
    bool touches = false;
    for (int i = 0; i < 4; ++i)
    {
        const bool in = ContainsWindowPoint(quad[i]);
        const bool crosses = CrossesOutline(quad[i], quad[(i + 1) % 4]);
        inside = inside && in && !crosses;
        touches = touches || in || crosses;
    }
    if (inside)
        return eRegionInside;
    if (touches)
        return eRegionCrossing;
    // Neither meets the other's outline: either the region lies within the
    // bounds, or they are apart.
    const vec2<float> p = AnyPixel();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y ? eRegionCrossing : eRegionOutside;
}

// ---- RectangleRegion ----

bool RectangleRegion::CrossesOutline(const vec2<float>& a, const vec2<float>& b) const
{
    // A segment with both ends inside the (convex) rectangle stays inside.
    if (ContainsWindowPoint(a) && ContainsWindowPoint(b))
        return false;
    // The corners run in order round the rectangle, so consecutive pairs are its sides. Reaching
    // this point means at least one end lies outside.
    const vec2<float> c[4] = {{mMin.x, mMin.y}, {mMax.x, mMin.y}, {mMax.x, mMax.y}, {mMin.x, mMax.y}};
    for (int i = 0; i < 4; ++i)
        if (SegmentsMeet(a, b, c[i], c[(i + 1) % 4]))
            return true;
    return false;
}

// Any pixel of the region would do, as callers ask only once no outline is crossed; a corner is
// the cheapest.
vec2<float> RectangleRegion::AnyPixel() const
{
    return mMin;
}

// ---- PolygonRegion, LassoRegion ----

namespace
{
// Even-odd rule; a pixel on the outline is inside.
bool OutlineHolds(const Point2DList& points, const vec2<float>& p)
{
    const size_t n = points.size();
    if (n < 3)
        return false;
    bool in = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const vec2<float>& a = points[i];
        const vec2<float>& b = points[j];
        // The segment p-p turns the segment test into "does p lie on this edge", so that outline
        // pixels do not depend on the ray count below.
        if (SegmentsMeet(a, b, p, p))
            return true;
        // Counts edges crossed by a ray from p towards growing x. The comparison of the two
        // heights counts a corner at p's height once and skips level edges, so the divisor is not
        // zero. In the square (0,0) to (4,4), p (1,1) passes only the edge at x = 4, one crossing,
        // hence inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// Whether segment ab crosses the outline (closed: with the edge back to the
// first point). Touching it from inside at an end point is not a crossing.
bool OutlineCrossed(const Point2DList& points, bool closed, const vec2<float>& a, const vec2<float>& b)
{
    const size_t n = points.size();
    if (n < 2)
        return false;
    // An open line has no inside, so for it each contact with an edge is a crossing.
    const bool inside = closed && OutlineHolds(points, a) && OutlineHolds(points, b);
    const size_t edges = closed ? n : n - 1;
    for (size_t k = 0; k < edges; ++k)
    {
        const vec2<float>& c = points[k];
        const vec2<float>& d = points[(k + 1) % n];
        if (!SegmentsMeet(a, b, c, d))
            continue;
        // With both ends inside, an edge met only because an end point rests on it is ignored. An
        // edge met further along the segment means that the segment reaches the outline in
        // between, as it does across a dent.
        if (!inside || (!SegmentsMeet(a, a, c, d) && !SegmentsMeet(b, b, c, d)))
            return true;
    }
    return false;
}
} // namespace

namespace
{
// Whether a closed outline turns one way only (collinear corners allowed);
// fewer than three points hold no inside.
bool OutlineConvex(const Point2DList& points)
{
    const size_t n = points.size();
    if (n < 3)
        return false;
    int sign = 0;
    double turned = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const vec2<float>& a = points[i];
        const vec2<float>& b = points[(i + 1) % n];
        const vec2<float>& c = points[(i + 2) % n];
        const float cross = Cross(a, b, c);
        const double dot = double(b.x - a.x) * double(c.x - b.x) + double(b.y - a.y) * double(c.y - b.y);
        // Sums the signed turn at each corner. A square gives four quarter turns, about 6.28; a
        // five-pointed star drawn in one stroke turns the same way throughout but gives about
        // 12.57, beyond the limit of three half turns (about 9.42).
        turned += std::atan2(double(cross), dot);
        // A collinear corner says nothing about the turning direction, but its angle is already in
        // the sum.
        if (cross == 0.0f)
            continue;
        const int s = cross > 0.0f ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    // Turning one way more than once round (a star) is not convex.
    return sign != 0 && std::fabs(turned) < 3.0 * 3.14159265358979;
}
} // namespace

// Only the closed polygon type can be convex; with another type the points form an open line,
// which CrossesOutline also leaves without its closing edge.
bool PolygonRegion::IsConvex() const
{
    return RegionType() == eRegionPolygon && OutlineConvex(mPoints);
}

bool LassoRegion::IsConvex() const
{
    return OutlineConvex(mVertices);
}

bool PolygonRegion::CrossesOutline(const vec2<float>& a, const vec2<float>& b) const
{
    return OutlineCrossed(mPoints, RegionType() == eRegionPolygon, a, b);
}

vec2<float> PolygonRegion::AnyPixel() const
{
    // With no points there is no pixel to give, so the window origin is returned to keep the index
    // valid.
    return mPoints.empty() ? vec2<float>{0.0f, 0.0f} : mPoints[0];
}

bool LassoRegion::CrossesOutline(const vec2<float>& a, const vec2<float>& b) const
{
    return OutlineCrossed(mVertices, true, a, b);
}

vec2<float> LassoRegion::AnyPixel() const
{
    return mVertices.empty() ? vec2<float>{0.0f, 0.0f} : mVertices[0];
}

// ---- CircleRegion ----

bool CircleRegion::CrossesOutline(const vec2<float>& a, const vec2<float>& b) const
{
    if (ContainsWindowPoint(a) && ContainsWindowPoint(b))
        return false;
    // The point of the segment nearest the centre is the last to leave the circle: if it lies
    // outside, so does the rest of the segment. With both ends inside already handled, a hit here
    // means the segment cuts or touches the circle.
    const float t = NearestParameter(a, b, mCenter);
    const vec2<float> q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    return ContainsWindowPoint(q);
}

vec2<float> CircleRegion::AnyPixel() const
{
    return mCenter;
}

// ---- PointRegion ----

namespace
{
// p times the inverse view-projection, with the division by w.
bool Unproject(const ADevMatrix& inverse, float x, float y, float z, vec3<float>& out)
{
    const float X = x * inverse(0, 0) + y * inverse(1, 0) + z * inverse(2, 0) + inverse(3, 0);
    const float Y = x * inverse(0, 1) + y * inverse(1, 1) + z * inverse(2, 1) + inverse(3, 1);
    const float Z = x * inverse(0, 2) + y * inverse(1, 2) + z * inverse(2, 2) + inverse(3, 2);
    const float W = x * inverse(0, 3) + y * inverse(1, 3) + z * inverse(2, 3) + inverse(3, 3);
    // A zero W marks a point at infinity; out is then left alone and the caller gives up its
    // setup.
    if (W == 0.0f)
        return false;
    out = {X / W, Y / W, Z / W};
    return true;
}
} // namespace

void PointRegion::Initialize(ADrawContext& dc, const SelectionContext& sc)
{
    // The base runs first, before the view matrix, the depth range and the window size are read
    // below.
    ISelectionRegion2D::Initialize(dc, sc);
    // Cleared before any early return, so that a failed setup sends CompareToBoundingBox to
    // projecting corners instead of using planes from an earlier view.
    mSegmentReady = false;
    ADevMatrix inverse;
    if (!inverse.SetInverse(ViewProjMatrix()))
        return;
    // The segment runs through the depths the region accepts, so that a box
    // it misses holds no point a test could accept.
    const float zNear = std::max(mNearFar.x, 0.0f), zFar = std::min(mNearFar.y, 1.0f);
    // An accepted range that misses 0 to 1 leaves no segment to build; the negated form also
    // catches NaN limits.
    if (!(zNear <= zFar))
        return;
    const vec2<float> a = ApertureNDC();
    vec3<float> n, f, fx, fy, nx, ny;
    if (!Unproject(inverse, mPoint.x, mPoint.y, zNear, n) ||
        !Unproject(inverse, mPoint.x, mPoint.y, zFar, f) ||
        !Unproject(inverse, mPoint.x + a.x, mPoint.y, zFar, fx) ||
        !Unproject(inverse, mPoint.x, mPoint.y + a.y, zFar, fy) ||
        !Unproject(inverse, mPoint.x + a.x, mPoint.y, zNear, nx) ||
        !Unproject(inverse, mPoint.x, mPoint.y + a.y, zNear, ny))
        return;
    // The pick segment is mNear + mAlong * t with t from 0 to 1, so the far end is reached at t =
    // 1.
    mNear = n;
    mAlong = {f.x - n.x, f.y - n.y, f.z - n.z};
    // The aperture square's half diagonal at each end, with a margin for
    // rounding; between the ends the widening grows linearly (a perspective
    // aperture is a cone, an orthographic one a tube).
    auto widen = [](const vec3<float>& centre, const vec3<float>& x, const vec3<float>& y)
    {
        // The two distances are the half sides of the aperture in world units: 3 and 4 give a half
        // diagonal of 5, then 5.05 with the one percent. The absolute term grows with the
        // coordinates, as float rounding does.
        return std::hypot(Distance(x, centre), Distance(y, centre)) * 1.01f +
               1e-4f * (std::fabs(centre.x) + std::fabs(centre.y) + std::fabs(centre.z) + 1.0f);
    };
    // The planes bounding the points that project within the aperture at an
    // accepted depth (inside where a.p + d <= 0): with w > 0,
    // x / w <= px + ax is x - (px + ax) w <= 0, and so on.
    const ADevMatrix& m = ViewProjMatrix();
    auto column = [&m](int j, double(&c)[4])
    {
        // Column j holds the factors of one projected coordinate: the first three multiply x, y
        // and z, and the last is the constant term.
        for (int i = 0; i < 4; ++i)
            c[i] = m(i, j);
    };
    double cx[4], cy[4], cz[4], cw[4];
    column(0, cx);
    column(1, cy);
    column(2, cz);
    column(3, cw);
    // The limits left and right, below and above, far and near. With the pick point at x = 0.5 and
    // an aperture of 0.01 the first two are 0.51 and 0.49.
    const double bounds[6] = {double(mPoint.x) + a.x, double(mPoint.x) - a.x, double(mPoint.y) + a.y,
                              double(mPoint.y) - a.y, double(zFar),           double(zNear)};
    // Multiplying by w instead of dividing keeps the tests linear in the world point, so they are
    // true planes. The rows form opposed pairs: for a nonzero aperture, the first two can both
    // hold only where w is not negative, which excludes points behind the eye.
    for (int k = 0; k < 4; ++k)
    {
        mPlanes[0][k] = cx[k] - bounds[0] * cw[k];
        mPlanes[1][k] = bounds[1] * cw[k] - cx[k];
        mPlanes[2][k] = cy[k] - bounds[2] * cw[k];
        mPlanes[3][k] = bounds[3] * cw[k] - cy[k];
        mPlanes[4][k] = cz[k] - bounds[4] * cw[k];
        mPlanes[5][k] = bounds[5] * cw[k] - cz[k];
    }
    mWidenNear = widen(n, nx, ny);
    // Stored as a difference, so the widening at t is near + growth * t and equals the far
    // widening at t = 1.
    mWidenGrowth = widen(f, fx, fy) - mWidenNear;
    // Set last, once everything it vouches for is filled. An infinity or NaN in any term spreads
    // through its sum, so two checks cover all five values.
    mSegmentReady = std::isfinite(mWidenNear + mWidenGrowth) && std::isfinite(mAlong.x + mAlong.y + mAlong.z);
}

namespace
{
// Narrows [t0, t1] to where a * t >= b.
inline void KeepWhereAtLeast(float a, float b, float& t0, float& t1)
{
    // Dividing by a negative a turns the comparison round and so bounds t from above: a = 2, b = 1
    // raises t0 to 0.5, while a = -2, b = -1 lowers t1 to 0.5. With a = 0 the condition holds for
    // every t or for none; -1 empties the range, as t0 starts at 0.
    if (a > 0.0f)
        t0 = std::max(t0, b / a);
    else if (a < 0.0f)
        t1 = std::min(t1, b / a);
    else if (b > 0.0f)
        t1 = -1.0f;
}
} // namespace

// Needs the planes of a completed Initialize. A true result is certain, but a box may lie outside
// the aperture without being wholly beyond one plane, which is why SegmentMeetsBox follows.
bool PointRegion::BeyondAPlane(const Vyx::Objects::SBox3& box) const
{
    for (const double(&plane)[4] : mPlanes)
    {
        // The box's corner deepest into the plane's inner side.
        const double nearest = plane[0] * (plane[0] > 0.0 ? box.mMin.x : box.mMax.x) +
                               plane[1] * (plane[1] > 0.0 ? box.mMin.y : box.mMax.y) +
                               plane[2] * (plane[2] > 0.0 ? box.mMin.z : box.mMax.z) + plane[3];
        // This is the smallest value the plane takes over the box, so if it is positive every
        // corner is outside.
        if (nearest > 0.0)
            return true;
    }
    return false;
}

bool PointRegion::SegmentMeetsBox(const Vyx::Objects::SBox3& box) const
{
    // The point at t (0 to 1) lies within the box grown by w(t) = near
    // widening + growth * t on every side when, on every axis,
    // lo - w(t) <= o + d t <= hi + w(t): two conditions linear in t.
    const float o[3] = {mNear.x, mNear.y, mNear.z};
    const float d[3] = {mAlong.x, mAlong.y, mAlong.z};
    const float lo[3] = {static_cast<float>(box.mMin.x), static_cast<float>(box.mMin.y),
                         static_cast<float>(box.mMin.z)};
    const float hi[3] = {static_cast<float>(box.mMax.x), static_cast<float>(box.mMax.y),
                         static_cast<float>(box.mMax.z)};
    const float w = mWidenNear, g = mWidenGrowth;
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 3; ++k)
    {
        // The two bounds with the terms in t gathered on the left. For o = 0, d = 10, a box from 4
        // to 6, w = 1 and g = 0, the first gives t >= 0.3 and the second t <= 0.7.
        KeepWhereAtLeast(d[k] + g, lo[k] - w - o[k], t0, t1);
        KeepWhereAtLeast(g - d[k], o[k] - hi[k] - w, t0, t1);
        // t0 and t1 carry over from axis to axis, because one and the same t must satisfy all
        // three.
        if (t0 > t1)
            return false;
    }
    return true;
}

// Answers only outside or crossing, since a box is not taken to lie wholly within a pick aperture.
int PointRegion::CompareToBoundingBox(const SelectionContext&, NodeState*, const Vyx::Objects::SBox3& box)
{
    if (box.IsEmpty())
        return eRegionOutside;
    // A box wholly outside one of the aperture's planes projects beside the
    // aperture or at a depth the region refuses, like the projected corners
    // below find, without a division; the widened pick segment then drops
    // boxes beside the aperture's edges, where no one plane separates them.
    if (mSegmentReady)
        return BeyondAPlane(box) || !SegmentMeetsBox(box) ? eRegionOutside : eRegionCrossing;
    vec3<float> corners[8];
    Corners(box, corners);
    vec2<float> lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    float zMin = 1e30f, zMax = -1e30f;
    for (const vec3<float>& c : corners)
    {
        vec3<float> q;
        if (!ProjectToNDC(c, q))
            return eRegionCrossing; // reaches behind the eye
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        zMin = std::min(zMin, q.z);
        zMax = std::max(zMax, q.z);
    }
    if (zMax < mNearFar.x || zMin > mNearFar.y)
        return eRegionOutside;
    // The fallback compares the projected bounds with the aperture square in device coordinates;
    // touching counts as crossing.
    const vec2<float> a = ApertureNDC();
    if (hi.x < mPoint.x - a.x || lo.x > mPoint.x + a.x || hi.y < mPoint.y - a.y || lo.y > mPoint.y + a.y)
        return eRegionOutside;
    return eRegionCrossing;
}

// Device coordinates span 2 across the window, so 4 pixels in a width of 800 are 2 * 4 / 800 =
// 0.01. A window without size gives 0 instead of a division by zero.
vec2<float> PointRegion::ApertureNDC() const
{
    const vec2<float> w = WindowSize();
    return {w.x > 0.0f ? 2.0f * mAperture / w.x : 0.0f, w.y > 0.0f ? 2.0f * mAperture / w.y : 0.0f};
}

// Takes pixel coordinates, and measures from the pick point to the nearest point of the segment;
// unlike the outline tests of the area shapes, it is also true for a segment wholly within the
// aperture.
bool PointRegion::CrossesOutline(const vec2<float>& a, const vec2<float>& b) const
{
    const vec2<float> c = WindowPoint();
    const float t = NearestParameter(a, b, c);
    const float dx = a.x + (b.x - a.x) * t - c.x, dy = a.y + (b.y - a.y) * t - c.y;
    return std::sqrt(dx * dx + dy * dy) <= mAperture;
}

// Distances to the pick point are measured in pixels, so that the aperture
// is round in the window whatever its aspect.
int PointRegion::ComparePoint(const vec3<float>& p, float& depth) const
{
    vec3<float> q;
    depth = 0.0f;
    if (!ProjectToNDC(p, q) || !DepthAccepted(q.z))
        return eRegionOutside;
    const vec2<float> a = ApertureNDC();
    if (std::fabs(q.x - mPoint.x) > a.x || std::fabs(q.y - mPoint.y) > a.y)
        return eRegionOutside;
    depth = q.z;
    return eRegionInside;
}

int PointRegion::CompareSegment(const vec3<float>& a, const vec3<float>& b, float& depth) const
{
    vec3<float> qa, qb;
    depth = 0.0f;
    if (!ProjectToNDC(a, qa) || !ProjectToNDC(b, qb))
        return eRegionOutside;
    // Scaling by half the window turns device units into pixels counted from its centre. The
    // missing offset and the upward y do not matter, as only distances are taken.
    const vec2<float> half{0.5f * WindowSize().x, 0.5f * WindowSize().y};
    const vec2<float> pa{qa.x * half.x, qa.y * half.y}, pb{qb.x * half.x, qb.y * half.y};
    const vec2<float> pick{mPoint.x * half.x, mPoint.y * half.y};
    const float t = NearestParameter(pa, pb, pick);
    const float dx = pa.x + (pb.x - pa.x) * t - pick.x, dy = pa.y + (pb.y - pa.y) * t - pick.y;
    if (std::sqrt(dx * dx + dy * dy) > mAperture)
        return eRegionOutside;
    // Projected depth varies linearly along the projected segment, so the same t gives the depth
    // at the picked place. Only that depth is tested, so an end at a refused depth does not by
    // itself rule out the hit.
    const float z = qa.z + (qb.z - qa.z) * t;
    if (!DepthAccepted(z))
        return eRegionOutside;
    depth = z;
    return eRegionCrossing;
}

int PointRegion::CompareTriangle(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c,
                                 float& depth) const
{
    vec3<float> q[3];
    depth = 0.0f;
    if (!ProjectToNDC(a, q[0]) || !ProjectToNDC(b, q[1]) || !ProjectToNDC(c, q[2]))
        return eRegionOutside;
    float u, v, w;
    // Device coordinates serve here without scaling to pixels, because stretching the axes leaves
    // barycentric weights unchanged.
    if (Barycentric(XY(q[0]), XY(q[1]), XY(q[2]), mPoint, u, v, w))
    {
        // Projected depth is affine in the window, so the weights give it.
        const float z = u * q[0].z + v * q[1].z + w * q[2].z;
        // When the pick point is over the triangle, its depth there is final; the edges are not
        // tried after a refusal.
        if (!DepthAccepted(z))
            return eRegionOutside;
        depth = z;
        return eRegionCrossing;
    }
    // Within the aperture of an edge.
    float best = 2.0f;
    bool hit = false;
    // Also finds triangles seen edge-on, which have no area in the window and so fail the
    // barycentric test. The nearest accepted edge gives the depth.
    for (int i = 0; i < 3; ++i)
    {
        float z;
        if (CompareSegment(i == 0 ? a : (i == 1 ? b : c), i == 0 ? b : (i == 1 ? c : a), z) != eRegionOutside)
        {
            hit = true;
            best = std::min(best, z);
        }
    }
    if (!hit)
        return eRegionOutside;
    depth = best;
    return eRegionCrossing;
}

// ---- SphereRegion ----

int SphereRegion::CompareToBoundingBox(const SelectionContext&, NodeState*, const Vyx::Objects::SBox3& box)
{
    if (box.IsEmpty())
        return eRegionOutside;
    const double c[3] = {mCenter.x, mCenter.y, mCenter.z};
    const double lo[3] = {box.mMin.x, box.mMin.y, box.mMin.z};
    const double hi[3] = {box.mMax.x, box.mMax.y, box.mMax.z};
    // Squared distances from the centre to the nearest and farthest points of the box, built axis
    // by axis. For a centre at the origin and a box from 1 to 3 on each axis they are 3 and 27:
    // radius 1 is outside, 2 crosses and 6 holds the box.
    double nearest = 0.0, farthest = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        // Zero where the centre lies between the box's faces on this axis.
        const double d = c[k] < lo[k] ? lo[k] - c[k] : (c[k] > hi[k] ? c[k] - hi[k] : 0.0);
        nearest += d * d;
        const double f = std::max(std::fabs(c[k] - lo[k]), std::fabs(c[k] - hi[k]));
        farthest += f * f;
    }
    const double r2 = static_cast<double>(mRadius) * mRadius;
    if (nearest > r2)
        return eRegionOutside;
    return farthest <= r2 ? eRegionInside : eRegionCrossing;
}

int SphereRegion::ComparePoint(const vec3<float>& p, float& depth) const
{
    depth = 0.0f;
    return Distance(p, mCenter) <= mRadius ? eRegionInside : eRegionOutside;
}

int SphereRegion::CompareSegment(const vec3<float>& a, const vec3<float>& b, float& depth) const
{
    depth = 0.0f;
    // A sphere is convex, so two ends inside put the whole segment inside.
    if (Distance(a, mCenter) <= mRadius && Distance(b, mCenter) <= mRadius)
        return eRegionInside;
    return SegmentDistance(a, b, mCenter) <= mRadius ? eRegionCrossing : eRegionOutside;
}

int SphereRegion::CompareTriangle(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c,
                                  float& depth) const
{
    depth = 0.0f;
    const bool ia = Distance(a, mCenter) <= mRadius, ib = Distance(b, mCenter) <= mRadius,
               ic = Distance(c, mCenter) <= mRadius;
    if (ia && ib && ic)
        return eRegionInside;
    if (ia || ib || ic || SegmentDistance(a, b, mCenter) <= mRadius ||
        SegmentDistance(b, c, mCenter) <= mRadius || SegmentDistance(c, a, mCenter) <= mRadius)
        return eRegionCrossing;
    // The sphere may still cut the triangle's interior: its centre's foot on
    // the plane lies inside the triangle within the radius.
    const vec3<float> e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
    vec3<float> n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // The normal's length is twice the triangle's area. Without area there is no interior to cut,
    // and the edges have been tested already.
    if (len <= 0.0f)
        return eRegionOutside;
    n = {n.x / len, n.y / len, n.z / len};
    // Signed distance of the centre from the plane; stepping back by it along the unit normal
    // gives the foot.
    const float d = (mCenter.x - a.x) * n.x + (mCenter.y - a.y) * n.y + (mCenter.z - a.z) * n.z;
    if (std::fabs(d) > mRadius)
        return eRegionOutside;
    const vec3<float> foot{mCenter.x - n.x * d, mCenter.y - n.y * d, mCenter.z - n.z * d};
    // Drop the axis the normal is largest on and test in the other two.
    const int drop = (std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z))
                         ? 0
                         : (std::fabs(n.y) >= std::fabs(n.z) ? 1 : 2);
    // Dropping the largest axis keeps the flattened triangle from collapsing to a line: for a
    // normal of (0,0,1) z is dropped and x, y are used. The flattening may reverse the winding,
    // which Barycentric allows for.
    auto flat = [drop](const vec3<float>& p) {
        return drop == 0 ? vec2<float>{p.y, p.z}
                         : (drop == 1 ? vec2<float>{p.x, p.z} : vec2<float>{p.x, p.y});
    };
    float u, v, w;
    if (Barycentric(flat(a), flat(b), flat(c), flat(foot), u, v, w))
        return eRegionCrossing;
    return eRegionOutside;
}

// ---- CubeRegion ----

namespace
{
// The region-space box of world points (false when the region's matrix has no inverse).
bool ToCubeSpace(const CubeRegion& cube, const vec3<float>* points, int count, vec3<float>* out)
{
    // The region's matrix leads from region to world, so world points need its inverse. It is
    // computed anew on each call, hence the array of points: a segment or triangle costs one
    // inversion.
    ADevMatrix inverse;
    if (!inverse.SetInverse(cube.WorldMatrix()->Matrix()))
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = inverse.TransformPoint(points[i]);
    return true;
}

// Takes a point already in region space; points on the faces count as inside.
bool InCube(const CubeRegion& cube, const vec3<float>& p)
{
    return p.x >= cube.Min().x && p.x <= cube.Max().x && p.y >= cube.Min().y && p.y <= cube.Max().y &&
           p.z >= cube.Min().z && p.z <= cube.Max().z;
}

// Whether the segment meets the cube (slab test).
bool SegmentMeetsCube(const CubeRegion& cube, const vec3<float>& a, const vec3<float>& b)
{
    float t0 = 0.0f, t1 = 1.0f;
    const float o[3] = {a.x, a.y, a.z}, d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float lo[3] = {cube.Min().x, cube.Min().y, cube.Min().z},
                hi[3] = {cube.Max().x, cube.Max().y, cube.Max().z};
    for (int k = 0; k < 3; ++k)
    {
        // Parallel to this pair of faces: the segment either stays between them throughout or
        // misses, and dividing by zero is avoided.
        if (d[k] == 0.0f)
        {
            if (o[k] < lo[k] || o[k] > hi[k])
                return false;
            continue;
        }
        // The parameters at which the line passes the two faces. From x = -1 to 3 against faces at
        // 0 and 1 they are 0.25 and 0.5; a segment running the other way yields them reversed,
        // hence the swap.
        float ta = (lo[k] - o[k]) / d[k], tb = (hi[k] - o[k]) / d[k];
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        // The segment has left one pair of faces before entering another, so it misses the cube.
        if (t0 > t1)
            return false;
    }
    return true;
}
} // namespace

int CubeRegion::CompareToBoundingBox(const SelectionContext&, NodeState*, const Vyx::Objects::SBox3& box)
{
    if (box.IsEmpty())
        return eRegionOutside;
    vec3<float> corners[8], local[8];
    Corners(box, corners);
    // Without an inverse nothing can be decided about the box, so it is kept as crossing; the
    // point, segment and triangle tests answer outside in that case.
    if (!ToCubeSpace(*this, corners, 8, local))
        return eRegionCrossing;
    vec3<float> lo = local[0], hi = local[0];
    for (const vec3<float>& p : local)
    {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // The region-space bounds enclose the turned box and may be larger than it. Separation from
    // the cube is therefore certain, while crossing can also be the answer for a box that passes
    // close by.
    if (hi.x < mMin.x || lo.x > mMax.x || hi.y < mMin.y || lo.y > mMax.y || hi.z < mMin.z || lo.z > mMax.z)
        return eRegionOutside;
    // Both extreme corners in the cube put the whole bounds, and so the box, inside.
    return InCube(*this, lo) && InCube(*this, hi) ? eRegionInside : eRegionCrossing;
}

int CubeRegion::ComparePoint(const vec3<float>& p, float& depth) const
{
    depth = 0.0f;
    vec3<float> q;
    if (!ToCubeSpace(*this, &p, 1, &q))
        return eRegionOutside;
    return InCube(*this, q) ? eRegionInside : eRegionOutside;
}

int CubeRegion::CompareSegment(const vec3<float>& a, const vec3<float>& b, float& depth) const
{
    depth = 0.0f;
    const vec3<float> in[2] = {a, b};
    vec3<float> q[2];
    if (!ToCubeSpace(*this, in, 2, q))
        return eRegionOutside;
    // The cube is convex, so its two ends decide for the whole segment; otherwise the slab test
    // also finds a segment that passes through with both ends outside.
    if (InCube(*this, q[0]) && InCube(*this, q[1]))
        return eRegionInside;
    return SegmentMeetsCube(*this, q[0], q[1]) ? eRegionCrossing : eRegionOutside;
}

int CubeRegion::CompareTriangle(const vec3<float>& a, const vec3<float>& b, const vec3<float>& c,
                                float& depth) const
{
    depth = 0.0f;
    const vec3<float> in[3] = {a, b, c};
    vec3<float> q[3];
    if (!ToCubeSpace(*this, in, 3, q))
        return eRegionOutside;
    // Convexity again: three corners inside put the whole triangle inside.
    if (InCube(*this, q[0]) && InCube(*this, q[1]) && InCube(*this, q[2]))
        return eRegionInside;
    for (int i = 0; i < 3; ++i)
        if (SegmentMeetsCube(*this, q[i], q[(i + 1) % 3]))
            return eRegionCrossing;
    return eRegionOutside;
}

} // namespace Vyx::Devices
