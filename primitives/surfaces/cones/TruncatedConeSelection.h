#pragma once

#include "platform/devices/selection/SphereRegion.h"
#include "platform/objects/geometry/surfaces/TruncatedCone.h"
#include "primitives/surfaces/base/SurfaceSelection.h"

namespace Vyx
{
namespace Graphics
{
// The selection tests cones and cylinders share, over the solid type
// (`Objects::Cone<T>` or `Objects::Cylinder<T>`), given as the local test
// solid: bottom centre at the local origin, the model's direction, height
// and radius.
namespace TruncatedConeSelection
{
template <class T, class Solid>
Devices::ENodeSelectionResult PointRegionTest(ARenderNode* node, const Solid& solid,
                                              Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                              TraversalState& ts, Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::PointRegion>(dc, Devices::eRegionPoint);
    if (!region)
        return Devices::eSelectionMiss;
    return SurfaceSelection::PickSolid<T>(node, solid, *region, dc, sc, ts, hits);
}

// The solid goes to world space (the sphere stays as it is): crossing hits
// on contact, inside hits when the solid lies within the sphere.
template <class T, class Solid>
Devices::ENodeSelectionResult SphereRegionTest(ARenderNode* node, Solid solid, Devices::ADrawContext& dc,
                                               const Devices::SelectionContext& sc, TraversalState& ts,
                                               Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::SphereRegion>(dc, Devices::eRegionSphere);
    if (!region)
        return Devices::eSelectionMiss;
    Objects::SharedMatrix* w = ts.WorldMatrix();
    if (!SurfaceSelection::IsSimilarity(w))
        return Devices::eSelectionNotHandled;
    if (!SurfaceSelection::IsIdentity(w))
    {
        const Objects::ADevMatrix& m = w->Matrix();
        const SurfaceSelection::Similarity s = SurfaceSelection::SimilarityOf(m);
        solid.BottomCenter(vec3<T>{T(s.centre.x), T(s.centre.y), T(s.centre.z)});
        solid.HeightDir(SurfaceSelection::Direction<T>(m, solid.HeightDir()));
        solid.Radius(T(double(solid.Radius()) * s.scale));
        solid.Height(T(double(solid.Height()) * s.scale));
    }
    const Objects::Sphere<T> sphere = SurfaceSelection::WorldSphere<T>(*region);
    const bool hit = (sc.mode == Devices::eSelectCrossing && solid.Intersect(sphere)) || (sc.mode == Devices::eSelectWindow && solid.Contained(sphere));
    return hit ? SurfaceSelection::VolumeHit(node, dc, sc, ts, hits) : Devices::eSelectionMiss;
}

// Dispatch of the two kinds the nodes answer; every other kind is 0.
template <class T, class Solid>
Devices::ENodeSelectionResult SelectTest(ARenderNode* node, const Solid* model, Devices::ADrawContext& dc,
                                         const Devices::SelectionContext& sc, TraversalState& ts,
                                         Devices::IIntersectionList* hits)
{
    if (!model)
        return Devices::eSelectionNotHandled; // no model: the (empty) items decide
    const Solid local(vec3<T>{T(0), T(0), T(0)}, model->HeightDir(), model->Height(), model->Radius());
    switch (SelectionSupport::RegionKind(dc))
    {
    case Devices::eRegionPoint:
        return PointRegionTest<T>(node, local, dc, sc, ts, hits);
    case Devices::eRegionSphere:
        return SphereRegionTest<T>(node, local, dc, sc, ts, hits);
    default:
        return Devices::eSelectionNotHandled;
    }
}
} // namespace TruncatedConeSelection
} // namespace Graphics
} // namespace Vyx
