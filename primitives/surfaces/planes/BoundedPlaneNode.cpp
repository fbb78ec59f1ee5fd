/*
 * Answers selection for a finite parallelogram by restating it in the frame that suits the region:
 * the local frame for a pick ray, world space for a sphere, the region's own frame for a cube or
 * cylinder. SelectTest turns away a node without a model before RegionKindTest takes over, and the
 * region tests lean on that check because Carried reads the model without testing it. A test
 * reports a miss when its region is absent or not met, and hands a hit to the SurfaceSelection
 * helpers to be recorded.
 */
#include "primitives/surfaces/planes/BoundedPlaneNode.h"

#include "platform/devices/selection/CubeRegion.h"
#include "platform/devices/selection/CylinderRegion.h"
#include "platform/devices/selection/SphereRegion.h"
#include "primitives/surfaces/base/SurfaceSelection.h"

namespace Vyx
{
namespace Graphics
{
using Devices::ENodeSelectionResult;
using Objects::UString;

template <class T> BoundedPlaneNode<T>::BoundedPlaneNode() = default;

template <class T> BoundedPlaneNode<T>::BoundedPlaneNode(Objects::BoundedPlane<T>* plane)
{
    APrimitiveNode::Model(plane);
}

template <class T> BoundedPlaneNode<T>::BoundedPlaneNode(Objects::BoundedPlane<T>* plane, SurfaceStyle* style)
{
    APrimitiveNode::Model(plane);
    this->SurfaceStyles(style);
}

template <class T>
BoundedPlaneNode<T>::BoundedPlaneNode(const BoundedPlaneNode& other) : ASurfaceNode<T>(other)
{
}

template <class T> BoundedPlaneNode<T>& BoundedPlaneNode<T>::operator=(const BoundedPlaneNode& other)
{
    ASurfaceNode<T>::operator=(other);
    return *this;
}

template <class T> BoundedPlaneNode<T>::~BoundedPlaneNode() = default;

template <class T> int BoundedPlaneNode<T>::VertexCountOfLOD(int lod)
{
    // The count comes from the base class, which is given the interface id of the bounded plane so
    // that it can be matched against the model.
    return this->ScaledVertexCount(lod, Objects::BoundedPlane<T>::InterfaceID(), true);
}

template <class T> Objects::BoundedPlane<T>* BoundedPlaneNode<T>::PlaneModel()
{
    Objects::APrimitive* m = this->Model();
    return m ? static_cast<Objects::BoundedPlane<T>*>(
                   m->GetInterface(Objects::BoundedPlane<T>::InterfaceID()))
             : nullptr;
}

// Needs a model: PlaneModel() is dereferenced unchecked. The model's own origin is not read,
// because position comes from the matrix alone: the local origin maps to the translation row M41
// to M43. With a translation of (5, 0, 2) the result starts at (5, 0, 2), and with no matrix it
// starts at (0, 0, 0).
template <class T> Objects::BoundedPlane<T> BoundedPlaneNode<T>::Carried(const Objects::ADevMatrix* m)
{
    vec3<T> u, v;
    static_cast<const Objects::BoundedPlane<T>*>(PlaneModel())->Axes(u, v);
    if (!m)
        return Objects::BoundedPlane<T>(vec3<T>{T(0), T(0), T(0)}, u, v);
    return Objects::BoundedPlane<T>(vec3<T>{T(m->M41()), T(m->M42()), T(m->M43())},
                                    SurfaceSelection::Direction<T>(*m, u),
                                    SurfaceSelection::Direction<T>(*m, v));
}

template <class T>
ENodeSelectionResult BoundedPlaneNode<T>::SelectTest(Devices::ADrawContext& dc,
                                                     const Devices::SelectionContext& sc, TraversalState& ts,
                                                     Devices::IIntersectionList* hits)
{
    if (!PlaneModel())
        return Devices::eSelectionNotHandled; // no model: the (empty) items decide
    return this->RegionKindTest(dc, sc, ts, hits);
}

template <class T>
ENodeSelectionResult
BoundedPlaneNode<T>::PointRegionTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                     TraversalState& ts, Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::PointRegion>(dc, Devices::eRegionPoint);
    if (!region)
        return Devices::eSelectionMiss;
    Objects::Ray<float> pick;
    // Without a local ray nothing can be said about the plane, so the answer is "not handled"
    // rather than a miss, which would claim that the plane was tested.
    if (!SurfaceSelection::LocalPickRay(*region, dc, ts, pick))
        return Devices::eSelectionNotHandled;
    // The pick ray is made in float and widened to T here, so that the intersection runs in the
    // precision of the model. The resulting t is measured along this local ray, and PickAt must
    // get the same pair.
    const Objects::Ray<T> ray(pick);
    T t = T(0);
    if (!Carried(nullptr).Intersect(ray, t))
        return Devices::eSelectionMiss;
    return SurfaceSelection::PickAt<T>(this, ray, t, *region, dc, sc, ts, hits);
}

template <class T>
ENodeSelectionResult
BoundedPlaneNode<T>::SphereRegionTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                      TraversalState& ts, Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::SphereRegion>(dc, Devices::eRegionSphere);
    if (!region)
        return Devices::eSelectionMiss;
    Objects::SharedMatrix* w = ts.WorldMatrix();
    // The sphere is given in world space, so the plane is carried there by the world matrix. An
    // identity is passed as null, which spares the transform and keeps w from being dereferenced.
    const Objects::BoundedPlane<T> shape = Carried(SurfaceSelection::IsIdentity(w) ? nullptr : &w->Matrix());
    const Objects::Sphere<T> sphere = SurfaceSelection::WorldSphere<T>(*region);
    // Crossing accepts contact, while window demands that the whole parallelogram lie inside. In
    // any other mode both halves are false and the test ends as a miss.
    const bool hit = (sc.mode == Devices::eSelectCrossing && shape.Intersect(sphere)) || (sc.mode == Devices::eSelectWindow && shape.ContainedIn(sphere));
    return hit ? SurfaceSelection::VolumeHit(this, dc, sc, ts, hits) : Devices::eSelectionMiss;
}

template <class T>
ENodeSelectionResult BoundedPlaneNode<T>::CubeRegionTest(Devices::ADrawContext& dc,
                                                         const Devices::SelectionContext& sc,
                                                         TraversalState& ts, Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::CubeRegion>(dc, Devices::eRegionCube);
    if (!region)
        return Devices::eSelectionMiss;
    Objects::ADevMatrix m;
    bool none = false;
    // Here m takes the node into the frame of the cube, where the cube is an axis-aligned box.
    // When none comes back true no matrix applies, and m must not be used.
    if (!SurfaceSelection::RegionFrame(ts.WorldMatrix(), region->WorldMatrix(), m, none))
        return Devices::eSelectionNotHandled;
    const Objects::BoundedPlane<T> shape = Carried(none ? nullptr : &m);
    const Objects::SBox3 cube = SurfaceSelection::CubeBox(region->Min(), region->Max());
    const bool hit = (sc.mode == Devices::eSelectCrossing && shape.Intersect(cube)) || (sc.mode == Devices::eSelectWindow && shape.ContainedIn(cube));
    return hit ? SurfaceSelection::VolumeHit(this, dc, sc, ts, hits) : Devices::eSelectionMiss;
}

template <class T>
ENodeSelectionResult
BoundedPlaneNode<T>::CylinderRegionTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                        TraversalState& ts, Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::CylinderRegion>(dc, Devices::eRegionCylinder);
    if (!region)
        return Devices::eSelectionMiss;
    Objects::ADevMatrix m;
    bool none = false;
    if (!SurfaceSelection::RegionFrame(ts.WorldMatrix(), region->WorldMatrix(), m, none))
        return Devices::eSelectionNotHandled;
    const Objects::BoundedPlane<T> shape = Carried(none ? nullptr : &m);
    // The cylinder is described by half its height and its radius alone, which works because the
    // shape has already been carried into the cylinder's own frame.
    const T half = SurfaceSelection::HalfHeight<T>(region->Height());
    const T radius = T(region->Radius());
    const bool hit =
        (sc.mode == Devices::eSelectCrossing && shape.Intersect(half, radius)) || (sc.mode == Devices::eSelectWindow && shape.ContainedIn(half, radius));
    return hit ? SurfaceSelection::VolumeHit(this, dc, sc, ts, hits) : Devices::eSelectionMiss;
}

// The member bodies live in this source file and the header declares these two instantiations
// extern, so a further T would need a line in both places to link.
template class BoundedPlaneNode<float>;
template class BoundedPlaneNode<double>;
} // namespace Graphics
} // namespace Vyx
