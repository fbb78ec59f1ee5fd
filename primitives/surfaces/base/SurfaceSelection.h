#pragma once

#include <cmath>

#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion3D.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/geometry/curves/Ray.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/math/SharedMatrix.h"
#include "primitives/nodes/SelectionSupport.h"
#include "primitives/nodes/TransformHelpers.h"

namespace Vyx
{
namespace Graphics
{
// The steps the selection tests of surface and solid nodes share.
namespace SurfaceSelection
{
// The draw context's region as the kind `Kind` when its code is `code`;
// null otherwise (reported as "Invalid selection region." when the code
// matches and the region is not of that kind).
template <class Kind> Kind* Region(Devices::ADrawContext& dc, int code)
{
    bool invalid = false;
    return static_cast<Kind*>(SelectionSupport::RegionOfKind(dc, code, Kind::InterfaceID(), invalid));
}

inline bool IsIdentity(Objects::SharedMatrix* m)
{
    return !m || m == Objects::SharedMatrix::Identity();
}

// Whether a matrix keeps spheres spheres as far as the tests need: the
// shared identity or an orthogonal matrix.
inline bool IsSimilarity(Objects::SharedMatrix* m)
{
    return IsIdentity(m) || m->IsOrthogonal();
}

// The pick ray in the node's local frame (the inverse of the state's world
// matrix); false when that matrix cannot be inverted.
inline bool LocalPickRay(Devices::PointRegion& region, Devices::ADrawContext& dc, TraversalState& ts,
                         Objects::Ray<float>& ray)
{
    ray = region.GetRay(dc);
    Objects::SharedMatrix* w = ts.WorldMatrix();
    if (IsIdentity(w))
        return true;
    Objects::ADevMatrix inverse;
    if (!inverse.SetInverse(w->Matrix()))
        return false;
    vec3<float> o, d;
    TransformPoint3f(inverse, o, ray.Origin());
    TransformDirection3f(inverse, d, ray.Direction());
    ray = Objects::Ray<float>(o, d);
    return true;
}

// Tries a local hit point: back to world space, projected, inside the near
// and far window and not beyond the depth limit. A hit records its depth.
template <class T>
bool AcceptLocalPoint(const vec3<T>& local, Devices::PointRegion& region, Devices::ADrawContext& dc,
                      const Devices::SelectionContext& sc, TraversalState& ts, float limit, float& depth)
{
    vec3<float> p{float(local.x), float(local.y), float(local.z)};
    Objects::SharedMatrix* w = ts.WorldMatrix();
    if (!IsIdentity(w))
    {
        vec3<float> world;
        p = TransformPoint3f(w->Matrix(), world, p);
    }
    vec3<float> projected;
    if (!region.IntersectPoint(p, dc, sc, projected, limit))
        return false;
    depth = projected.z;
    return true;
}

// The pick-ray test of a solid given in the local frame whose ray test
// gives the entry and exit parameters t0 <= t1: t0 and then t1 are tried
// (negative ones skipped), the first acceptable one is the hit.
template <class T, class Solid>
Devices::ENodeSelectionResult PickSolid(ARenderNode* node, const Solid& solid, Devices::PointRegion& region,
                                        Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                        TraversalState& ts, Devices::IIntersectionList* hits)
{
    Objects::Ray<float> pick;
    if (!LocalPickRay(region, dc, ts, pick))
        return Devices::eSelectionNotHandled;
    const Objects::Ray<T> ray(pick);
    T t[2] = {T(0), T(0)};
    if (!solid.Intersect(ray, t[0], t[1]))
        return Devices::eSelectionMiss;
    const float limit = SelectionSupport::DepthLimit(sc, dc, hits);
    for (T s : t)
    {
        if (s < T(0))
            continue;
        float depth = 0.0f;
        if (AcceptLocalPoint<T>(ray.PointAtDistance(s), region, dc, sc, ts, limit, depth))
            return SelectionSupport::AddItemHit(node, dc, sc, ts, hits, true, depth, sc.ClosestHitOnly());
    }
    return Devices::eSelectionMiss;
}

// The pick-ray test of a flat shape met at one parameter t, which must be
// greater than 0.
template <class T>
Devices::ENodeSelectionResult PickAt(ARenderNode* node, const Objects::Ray<T>& ray, T t,
                                     Devices::PointRegion& region, Devices::ADrawContext& dc,
                                     const Devices::SelectionContext& sc, TraversalState& ts,
                                     Devices::IIntersectionList* hits)
{
    if (!(t > T(0)))
        return Devices::eSelectionMiss;
    const float limit = SelectionSupport::DepthLimit(sc, dc, hits);
    float depth = 0.0f;
    if (!AcceptLocalPoint<T>(ray.PointAtDistance(t), region, dc, sc, ts, limit, depth))
        return Devices::eSelectionMiss;
    return SelectionSupport::AddItemHit(node, dc, sc, ts, hits, true, depth, sc.ClosestHitOnly());
}

// The matrix that carries the local frame into region space: W x
// inverse(R), the identity objects left out. `none` is set when both are
// the identity object (the model is then used as it is). False when R
// cannot be inverted.
inline bool RegionFrame(Objects::SharedMatrix* w, Objects::SharedMatrix* r, Objects::ADevMatrix& m,
                        bool& none)
{
    m.Identity();
    none = IsIdentity(w) && IsIdentity(r);
    if (!IsIdentity(r) && !m.SetInverse(r->Matrix()))
        return false;
    if (!IsIdentity(w))
        m.SetMultiply(w->Matrix(), m);
    return true;
}

// A volume hit: an item record without distance, added whatever the
// closest-hit option says.
inline Devices::ENodeSelectionResult VolumeHit(ARenderNode* node, Devices::ADrawContext& dc,
                                               const Devices::SelectionContext& sc, TraversalState& ts,
                                               Devices::IIntersectionList* hits)
{
    return SelectionSupport::AddItemHit(node, dc, sc, ts, hits, false, 0.0f, false);
}

template <class T> vec3<T> Direction(const Objects::ADevMatrix& m, const vec3<T>& v)
{
    if constexpr (sizeof(T) == sizeof(float))
    {
        vec3<float> out;
        return TransformDirection3f(m, out, v);
    }
    else
    {
        vec3<double> out;
        return TransformDirection3d(m, out, v);
    }
}

// How a similarity carries a shape centred at the local origin: the centre
// goes to s x (M41, M42, M43) and lengths scale by s x the length of the
// first column, where s = 1 / M44 (1 when M44 is 0).
struct Similarity
{
    double s = 1.0;
    vec3<double> centre{0.0, 0.0, 0.0};
    double scale = 1.0;
};
inline Similarity SimilarityOf(const Objects::ADevMatrix& m)
{
    Similarity out;
    out.s = m.M44() != 0.0f ? double(float(1.0 / double(m.M44()))) : 1.0;
    out.centre = {out.s * m.M41(), out.s * m.M42(), out.s * m.M43()};
    out.scale =
        out.s * std::sqrt(double(m.M11()) * m.M11() + double(m.M21()) * m.M21() + double(m.M31()) * m.M31());
    return out;
}

// The frame of a volume test of a curved shape: W for a sphere region
// (`r` null), W x inverse(R) for cube and cylinder regions. False when a
// matrix is neither the identity object nor orthogonal (not handled);
// `none` when every matrix is the identity object.
inline bool CurvedFrame(Objects::SharedMatrix* w, Objects::SharedMatrix* r, bool useRegion,
                        Objects::ADevMatrix& m, bool& none)
{
    if (!IsSimilarity(w) || (useRegion && !IsSimilarity(r)))
        return false;
    return RegionFrame(w, useRegion ? r : nullptr, m, none);
}

inline Objects::SBox3 CubeBox(const vec3<float>& lo, const vec3<float>& hi)
{
    return Objects::SBox3({double(lo.x), double(lo.y), double(lo.z)},
                          {double(hi.x), double(hi.y), double(hi.z)});
}

// A sphere region as a sphere of the node's precision, in world space.
template <class T, class SphereKind> Objects::Sphere<T> WorldSphere(const SphereKind& region)
{
    const vec3<float> c = region.WorldSpaceCenter();
    return Objects::Sphere<T>(vec3<T>{T(c.x), T(c.y), T(c.z)}, T(region.WorldSpaceRadius()));
}

// Half the height of a cylinder region, halved in double and kept to float
// precision as the region holds it.
template <class T> T HalfHeight(float height)
{
    return T(float(double(height) / 2.0));
}
} // namespace SurfaceSelection
} // namespace Graphics
} // namespace Vyx
