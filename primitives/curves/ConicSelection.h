#pragma once

#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SphereRegion.h"
#include "platform/objects/geometry/curves/Ray.h"
#include "primitives/nodes/SelectionSupport.h"
#include "primitives/nodes/TransformHelpers.h"

namespace Vyx
{
namespace Graphics
{
// The selection tests that circles and circular arcs share, over the conic
// type (`Objects::Circle<T>` or `Objects::CircleArc<T>`).
namespace ConicSelection
{
// A pick ray: the ray is carried into the node's space, meets the conic's
// plane in front of its origin, and the conic's point closest to that
// meeting point, back in world space, is tested against the region within
// the pick's depth limit.
template <class T, class Conic>
Devices::ENodeSelectionResult PointRegionTest(ARenderNode* node, const Conic& curve,
                                              Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                              TraversalState& ts, Devices::IIntersectionList* hits)
{
    bool invalid = false;
    auto* region = static_cast<Devices::PointRegion*>(SelectionSupport::RegionOfKind(
        dc, Devices::eRegionPoint, Devices::PointRegion::InterfaceID(), invalid));
    if (!region)
        return Devices::eSelectionMiss;
    Objects::Ray<float> pick = region->GetRay(dc);
    Objects::SharedMatrix* w = ts.WorldMatrix();
    const bool identity = !w || w == Objects::SharedMatrix::Identity();
    if (!identity)
    {
        Objects::ADevMatrix inverse;
        if (!inverse.SetInverse(w->Matrix()))
            return Devices::eSelectionNotHandled;
        vec3<float> o, d;
        TransformPoint3f(inverse, o, pick.Origin());
        TransformDirection3f(inverse, d, pick.Direction());
        pick = Objects::Ray<float>(o, d);
    }
    const vec3<T> n = curve.Norm();
    const vec3<T> c = curve.Center();
    const Objects::XPlane<float> plane = Objects::XPlane<float>::FromPointNormal(
        vec3<float>{float(c.x), float(c.y), float(c.z)}, vec3<float>{float(n.x), float(n.y), float(n.z)});
    float t = 0.0f;
    if (!pick.Intersect(plane, t) || !(t > 0.0f))
        return Devices::eSelectionMiss;
    const vec3<float> q = pick.PointAtDistance(t);
    vec3<T> nearest;
    if (!curve.ClosestPointTo(vec3<T>{T(q.x), T(q.y), T(q.z)}, nearest))
        return Devices::eSelectionMiss;
    vec3<float> p{float(nearest.x), float(nearest.y), float(nearest.z)};
    if (!identity)
    {
        vec3<float> world;
        p = TransformPoint3f(w->Matrix(), world, p);
    }
    const float limit = SelectionSupport::DepthLimit(sc, dc, hits);
    vec3<float> projected;
    if (!region->IntersectPoint(p, dc, sc, projected, limit))
        return Devices::eSelectionMiss;
    return SelectionSupport::AddItemHit(node, dc, sc, ts, hits, true, projected.z, sc.ClosestHitOnly());
}

// A sphere region: a hit when the conic lies inside the sphere, or crosses
// it in selection mode 3. The conic is carried to world space by
// `toWorld(local, matrix, handled)`; matrices that are not orthogonal are
// not handled.
template <class T, class Conic, class ToWorld>
Devices::ENodeSelectionResult SphereRegionTest(ARenderNode* node, const Conic& local, ToWorld toWorld,
                                               Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                               TraversalState& ts, Devices::IIntersectionList* hits)
{
    bool invalid = false;
    auto* region = static_cast<Devices::SphereRegion*>(SelectionSupport::RegionOfKind(
        dc, Devices::eRegionSphere, Devices::SphereRegion::InterfaceID(), invalid));
    if (!region)
        return Devices::eSelectionMiss;
    Objects::SharedMatrix* w = ts.WorldMatrix();
    const bool identity = !w || w == Objects::SharedMatrix::Identity();
    if (!identity && !w->IsOrthogonal())
        return Devices::eSelectionNotHandled;
    const vec3<float> rc = region->WorldSpaceCenter();
    const Objects::Sphere<T> sphere(vec3<T>{T(rc.x), T(rc.y), T(rc.z)}, T(region->WorldSpaceRadius()));
    Objects::EIntersectionResult result;
    if (identity)
        result = local.Intersect(sphere);
    else
    {
        bool handled = true;
        const Conic world = toWorld(local, w->Matrix(), handled);
        if (!handled)
            return Devices::eSelectionNotHandled;
        result = world.Intersect(sphere);
    }
    const bool hit =
        result == Objects::eIntersectInside || (result == Objects::eIntersectCrossing && sc.mode == Devices::eSelectCrossing);
    if (!hit)
        return Devices::eSelectionMiss;
    return SelectionSupport::AddItemHit(node, dc, sc, ts, hits, false, 0.0f, false);
}
} // namespace ConicSelection
} // namespace Graphics
} // namespace Vyx
