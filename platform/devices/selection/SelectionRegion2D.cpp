/*
 * Tests a geometry's vertices against selection regions and turns the vertices that hit into
 * records. The window regions share one path: a local vertex goes through the world matrix, the
 * locale and the view-projection into window pixels, and the shape's own ContainsWindowPoint then
 * decides. That path relies on the view and window size already being set, as Initialize does. For
 * vertex collection, TransformVertices must first fill the node state's projected list, which
 * CollectVertices then reads. The sphere and cube skip projection and test placed vertices in
 * space, so they have no depth to compare.
 */
#include "platform/devices/selection/SelectionRegion2D.h"

#include <cmath>
#include <new>
#include <vector>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/selection/CubeRegion.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/RegionMath.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SphereRegion.h"
#include "platform/objects/Formats.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "platform/objects/math/SharedMatrix.h"

namespace Vyx::Devices
{
using Vyx::Objects::ADevMatrix;
using Vyx::Objects::ALocale;
using Vyx::Objects::SharedMatrix;
using Vyx::Objects::UString;

using RegionMath::Affine;

bool ISelectionRegion::TestVerticesIn(int, int, const float*, const ADevMatrix&, const ALocale*,
                                      const SelectionContext&, NodeState&, float&, int&)
{
    return false;
}

SharedMatrix* ISelectionRegion::ComputeTransformMatrix(const SelectionContext&, const ADrawContext&,
                                                       const ADevMatrix*)
{
    return nullptr;
}

// The matrix is applied first and the locale, when there is one, to its result. The matrix step
// does not divide by w, so the fourth column of `world` plays no part.
vec3<float> ISelectionRegion::ToWorld(const float* p, const ADevMatrix& world, const ALocale* locale)
{
    const vec3<float> w = Affine(world, vec3<float>{p[0], p[1], p[2]});
    return locale ? Vyx::Objects::ALocaleStrategy::TransformPoint(w, locale, nullptr) : w;
}

vec3<float> ISelectionRegion2D::ProjectVertex(const float* p, const ADevMatrix& world,
                                              const ALocale* locale) const
{
    const vec4<float> q = RegionMath::Project(ViewProjMatrix(), ToWorld(p, world, locale));
    const vec2<float> window = WindowSize();
    // Maps -1..1 to pixels and turns y over, since y points up before this step and down in the
    // window. In an 800 x 600 window, (0.5, 0.5) becomes x = 1.5 * 0.5 * 800 = 600 and y = 0.5 *
    // 0.5 * 600 = 150.
    return {(q.x + 1.0f) * 0.5f * window.x, (1.0f - q.y) * 0.5f * window.y, q.z};
}

bool ISelectionRegion2D::InDepthWindow(const SelectionContext& sc, float depth)
{
    const vec2<float> window = sc.NearFarClips();
    return depth >= window.x && depth <= window.y;
}

bool ISelectionRegion2D::CrossesWindowSegment(const vec2<float>& a, const vec2<float>& b) const
{
    // Points one pixel apart along the segment (at least its two ends).
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float pixels = std::sqrt(dx * dx + dy * dy);
    // The count is cut to a whole number, so a segment of 10.7 pixels gets 10 steps and 11
    // samples, slightly over a pixel apart. The cap bounds the cost of very long segments, which
    // are sampled more coarsely. The minimum of 1 keeps the division by `steps` valid when both
    // ends coincide.
    const int steps = pixels > 1.0f ? int(std::fmin(pixels, 4096.0f)) : 1;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = float(i) / float(steps);
        if (ContainsWindowPoint(vec2<float>{a.x + dx * t, a.y + dy * t}))
            return true;
    }
    return false;
}

bool ISelectionRegion2D::TestVerticesIn(int n, int stride, const float* positions, const ADevMatrix& world,
                                        const ALocale* locale, const SelectionContext& sc, NodeState&,
                                        float& limit, int& index)
{
    // Without this an empty list would pass the loop untested and could answer true with index -1.
    if (n <= 0 || !positions)
        return false;
    int nearest = -1;
    float depth = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const vec3<float> q = ProjectVertex(positions + size_t(i) * size_t(stride), world, locale);
        if (!InDepthWindow(sc, q.z) || !ContainsWindowPoint(vec2<float>{q.x, q.y}))
            return false;
        // The strict comparison keeps the lowest index when several vertices share the nearest
        // depth.
        if (nearest < 0 || q.z < depth)
        {
            nearest = i;
            depth = q.z;
        }
    }
    // `limit` and `index` change only on success. Depths 0.4, 0.2 and 0.7 with a limit of 0.5 give
    // limit 0.2 and index 1; with a limit of 0.1 the answer is false and both keep their values.
    if (depth > limit)
        return false;
    limit = depth;
    index = nearest;
    return true;
}

int ISelectionRegion2D::TestVerticesToBox(int n, int stride, const float* positions, int primitiveType,
                                          const ADevMatrix& world, const ALocale* locale,
                                          const SelectionContext& sc, NodeState&, float& limit, int& index,
                                          const unsigned char* mask)
{
    if (n <= 0 || !positions)
        return eBoxOutside;
    int in = 0, counted = 0, nearest = -1;
    float depth = 0.0f;
    std::vector<vec2<float>> projected(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const vec3<float> q = ProjectVertex(positions + size_t(i) * size_t(stride), world, locale);
        // Stored before the mask is looked at, so that entry i stays vertex i for the segment test
        // below.
        projected[size_t(i)] = {q.x, q.y};
        if (mask && !mask[i])
            continue;
        ++counted;
        if (!InDepthWindow(sc, q.z) || !ContainsWindowPoint(vec2<float>{q.x, q.y}))
            continue;
        ++in;
        if (nearest < 0 || q.z < depth)
        {
            nearest = i;
            depth = q.z;
        }
    }
    // A nearest vertex beyond `limit` leaves both outputs alone but does not change the answer, so
    // the result alone does not tell whether `limit` was lowered.
    if (nearest >= 0 && depth <= limit)
    {
        limit = depth;
        index = nearest;
    }
    // Compared with the unmasked count, not n: of five vertices with two masked out, three in the
    // region answer eBoxInside. With every vertex masked out both counts are 0 and the answer is
    // eBoxOutside.
    if (in > 0)
        return in == counted ? eBoxInside : eBoxPartly;
    // Segments of line lists (pairs) and strips (runs) may cross without a
    // vertex inside.
    const int step = primitiveType == Vyx::Objects::EPRIMITIVE_LINELIST    ? 2
                     : primitiveType == Vyx::Objects::EPRIMITIVE_LINESTRIP ? 1
                                                                           : 0;
    // Five vertices give the segments 0-1 and 2-3 as a list, and 0-1, 1-2, 2-3 and 3-4 as a strip.
    // Both ends must be unmasked. A crossing found here leaves `limit` and `index` as they were.
    if (step > 0)
        for (int i = 0; i + 1 < n; i += step)
            if ((!mask || (mask[i] && mask[i + 1])) &&
                CrossesWindowSegment(projected[size_t(i)], projected[size_t(i) + 1]))
                return eBoxCrossing;
    return eBoxOutside;
}

void ISelectionRegion2D::TransformVertices(int n, int stride, const float* positions, const ADevMatrix& world,
                                           const ALocale* locale, NodeState& ns, float* out)
{
    std::vector<vec3<float>>& projected = ns.ProjectedVertices();
    // Resizing to this geometry's count matters because CollectVertices checks its indices against
    // the list's size. When `out` is given the list keeps its former contents.
    if (!out)
        projected.assign(size_t(n > 0 ? n : 0), vec3<float>{0.0f, 0.0f, 0.0f});
    for (int i = 0; i < n && positions; ++i)
    {
        const vec3<float> q = ProjectVertex(positions + size_t(i) * size_t(stride), world, locale);
        if (out)
        {
            out[3 * i] = q.x;
            out[3 * i + 1] = q.y;
            out[3 * i + 2] = q.z;
        }
        else
            projected[size_t(i)] = q;
    }
}

bool ISelectionRegion2D::CollectVertices(int n, const void* indices, bool sixteenBit, int, IRenderItem* item,
                                         IRenderGeom* geometry, const SelectionContext& sc, NodeState& ns,
                                         IIntersectionList* hits)
{
    if (!hits)
        return false;
    const std::vector<vec3<float>>& projected = ns.ProjectedVertices();
    bool any = false;
    for (int k = 0; k < n; ++k)
    {
        const int i = !indices     ? k
                      : sixteenBit ? int(static_cast<const uint16_t*>(indices)[k])
                                   : int(static_cast<const uint32_t*>(indices)[k]);
        // Indices outside the projected list are skipped, not treated as an error. An index that
        // occurs twice yields two records.
        if (i < 0 || size_t(i) >= projected.size())
            continue;
        const vec3<float>& q = projected[size_t(i)];
        if (!InDepthWindow(sc, q.z) || !ContainsWindowPoint(vec2<float>{q.x, q.y}))
            continue;
        IIntersection* record = hits->NewVertexIntersection();
        if (!record)
            return any;
        Vyx::Objects::AutoPtr<IIntersection> hold(record);
        record->HitNode(ns.HitNode());
        record->HitPath(ns.Path());
        record->WorldMatrix(ns.WorldMatrix());
        if (item)
            record->HitItem(item);
        if (geometry)
            record->HitGeom(geometry);
        record->Index(i);
        record->Distance(q.z);
        vec3<float> point = q;
        // The projected pixel and depth stand as the hit point unless the node supplied both its
        // vertices and a matrix. The same index i serves both arrays, so they must describe the
        // same vertices in the same order.
        if (ns.VertexArray() && ns.TransformMatrix())
        {
            const float* v = ns.VertexArray() + size_t(i) * size_t(ns.VertexComponents());
            const vec3<float> local{v[0], v[1], v[2]};
            const ADevMatrix& m = ns.TransformMatrix()->Matrix();
            // This bit selects the divide by w, which a matrix containing a perspective projection
            // needs; otherwise the matrix is applied as a plain placement.
            if (sc.intersectionPoint & 4)
            {
                const vec4<float> h = RegionMath::Project(m, local);
                point = {h.x, h.y, h.z};
            }
            else
                point = Affine(m, local);
        }
        record->IntersectionPoint(point);
        hits->Add(record);
        any = true;
        // The record is already in the list when the callback runs, so a callback that stops the
        // query still leaves its hit there and the method answers true.
        if (!record->CheckOnHitCB(sc, ns) || (ns.Flags() & NodeState::kStop))
            break;
    }
    return any;
}

SharedMatrix* ISelectionRegion2D::ComputeTransformMatrix(const SelectionContext&, const ADrawContext& dc,
                                                         const ADevMatrix* world)
{
    // World, view-projection, then the viewport: clip space to window pixels
    // (y downward) once divided by w.
    const vec2<float> window = WindowSize();
    // Points are row vectors, so the offsets sit in the fourth row and are multiplied by w, which
    // the later divide takes out again. For 800 x 600 the scales are 400 and -300 and the offsets
    // 400 and 300, which puts (-1, 1) at pixel (0, 0).
    ADevMatrix viewport;
    viewport.M11(0.5f * window.x);
    viewport.M22(-0.5f * window.y);
    viewport.M41(0.5f * window.x);
    viewport.M42(0.5f * window.y);
    const ADevMatrix toClip = ADevMatrix::Multiply(world ? *world : dc.World(), dc.ViewProjMatrix());
    // Null also when the allocation fails, so callers have to check the result.
    return new (std::nothrow) SharedMatrix(ADevMatrix::Multiply(toClip, viewport));
}

bool PointRegion::ContainsWindowPoint(const vec2<float>& p) const
{
    const vec2<float> at = WindowPoint();
    // The aperture is a square, not a disc: with 3 pixels around (100, 100), the point (103, 103)
    // still counts.
    return std::fabs(p.x - at.x) <= mAperture && std::fabs(p.y - at.y) <= mAperture;
}

bool RectangleRegion::ContainsWindowPoint(const vec2<float>& p) const
{
    vec2<float> lo, hi;
    BoundingBox(lo, hi);
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

namespace
{
// Even-odd rule over a closed outline of window points.
bool InsideOutline(const Point2DList& outline, const vec2<float>& p)
{
    const size_t n = outline.size();
    if (n < 3)
        return false;
    bool inside = false;
    // Starting j at the last point adds the closing edge, so the first point need not be repeated.
    // Where an outline overlaps itself, an area enclosed twice counts as outside.
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const vec2<float>& a = outline[i];
        const vec2<float>& b = outline[j];
        // Toggles for each edge crossed by a ray from p towards greater x. The uneven y comparison
        // counts a corner shared by two edges once and drops horizontal edges, which also keeps
        // the divisor from being 0. For a square from (0, 0) to (10, 10) and p = (5, 5), only the
        // edge at x = 10 toggles, so p is inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}
} // namespace

bool PolygonRegion::ContainsWindowPoint(const vec2<float>& p) const
{
    // An open polyline has no inside.
    return RegionType() == eRegionPolygon && InsideOutline(mPoints, p);
}

bool LassoRegion::ContainsWindowPoint(const vec2<float>& p) const
{
    return InsideOutline(mVertices, p);
}

bool CircleRegion::ContainsWindowPoint(const vec2<float>& p) const
{
    const float dx = p.x - mCenter.x, dy = p.y - mCenter.y;
    // Comparing squares saves the root; the rim itself belongs to the circle.
    return dx * dx + dy * dy <= mRadius * mRadius;
}

bool SphereRegion::TestVerticesIn(int n, int stride, const float* positions, const ADevMatrix& world,
                                  const ALocale* locale, const SelectionContext&, NodeState&, float&,
                                  int& index)
{
    if (n <= 0 || !positions)
        return false;
    for (int i = 0; i < n; ++i)
    {
        const vec3<float> w = ToWorld(positions + size_t(i) * size_t(stride), world, locale);
        const float dx = w.x - mCenter.x, dy = w.y - mCenter.y, dz = w.z - mCenter.z;
        if (dx * dx + dy * dy + dz * dz > mRadius * mRadius)
            return false;
    }
    // No vertex is nearest without a depth, so the first is named and `limit` is left alone.
    index = 0;
    return true;
}

bool CubeRegion::TestVerticesIn(int n, int stride, const float* positions, const ADevMatrix& world,
                                const ALocale* locale, const SelectionContext&, NodeState&, float&,
                                int& index)
{
    if (n <= 0 || !positions)
        return false;
    SharedMatrix* placement = WorldMatrix();
    // Compares pointers, not values: the shared identity skips the inversion, while another matrix
    // that happens to hold the identity takes the general way.
    const bool identity = placement == SharedMatrix::Identity();
    const ADevMatrix toRegion = identity ? ADevMatrix() : ADevMatrix::Invert(placement->Matrix());
    for (int i = 0; i < n; ++i)
    {
        vec3<float> w = ToWorld(positions + size_t(i) * size_t(stride), world, locale);
        // Moving the vertex into the cube's frame lets a turned cube be tested by plain ranges.
        // With a placement of +10 in x and a range of 0 to 1, world x = 10.5 becomes 0.5 and
        // passes.
        if (!identity)
            w = Affine(toRegion, w);
        if (w.x < mMin.x || w.x > mMax.x || w.y < mMin.y || w.y > mMax.y || w.z < mMin.z || w.z > mMax.z)
            return false;
    }
    index = 0;
    return true;
}

} // namespace Vyx::Devices
