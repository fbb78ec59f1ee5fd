/*
 * Answers selection for a sphere by testing the exact shape instead of its sampled triangles.
 * SelectTest checks that there is a model, then RegionKindTest of the base leads to one of the
 * four region tests here. A pick ray is tested with the sphere in its local frame; the volume
 * tests first carry the sphere, through CurvedFrame and Carried, into the frame in which the
 * region is described. Every hit on a volume is reported through VolumeHit.
 */
#include "primitives/surfaces/curved/SphereNode.h"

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

template <class T> SphereNode<T>::SphereNode() = default;

template <class T> SphereNode<T>::SphereNode(Objects::Sphere<T>* model)
{
    APrimitiveNode::Model(model);
}

template <class T> SphereNode<T>::SphereNode(const SphereNode& other) : ASurfaceNode<T>(other) {}

template <class T> SphereNode<T>& SphereNode<T>::operator=(const SphereNode& other)
{
    ASurfaceNode<T>::operator=(other);
    return *this;
}

template <class T> SphereNode<T>::~SphereNode() = default;

template <class T> int SphereNode<T>::VertexCountOfLOD(int lod)
{
    return this->ScaledVertexCount(lod, Objects::Sphere<T>::InterfaceID(), true);
}

// Null without a model. The callers below SelectTest rely on its check and do not test again.
template <class T> Objects::Sphere<T>* SphereNode<T>::SphereModel()
{
    Objects::APrimitive* m = this->Model();
    return m ? static_cast<Objects::Sphere<T>*>(m->GetInterface(Objects::Sphere<T>::InterfaceID())) : nullptr;
}

// The model gives only the radius; its own centre is not read, because the local frame has the
// sphere at its origin. With a matrix, the centre and scale come from its similarity: radius 2
// with scale 3 and centre (10, 0, 0) gives a sphere of radius 6 at (10, 0, 0). A model must be
// set, since the radius is read without a check.
template <class T> Objects::Sphere<T> SphereNode<T>::Carried(const Objects::ADevMatrix* m)
{
    const T r = SphereModel()->Radius();
    if (!m)
        return Objects::Sphere<T>(vec3<T>{T(0), T(0), T(0)}, r);
    const SurfaceSelection::Similarity s = SurfaceSelection::SimilarityOf(*m);
    return Objects::Sphere<T>(vec3<T>{T(s.centre.x), T(s.centre.y), T(s.centre.z)}, T(double(r) * s.scale));
}

template <class T>
ENodeSelectionResult SphereNode<T>::SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                               TraversalState& ts, Devices::IIntersectionList* hits)
{
    // This must come before the region tests, which dereference the model through Carried.
    if (!SphereModel())
        return Devices::eSelectionNotHandled; // no model: the (empty) items decide
    return this->RegionKindTest(dc, sc, ts, hits);
}

template <class T>
ENodeSelectionResult SphereNode<T>::PointRegionTest(Devices::ADrawContext& dc,
                                                    const Devices::SelectionContext& sc, TraversalState& ts,
                                                    Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::PointRegion>(dc, Devices::eRegionPoint);
    // A region that cannot be fetched is a definite miss; eSelectionNotHandled is kept for cases
    // that the realized items should decide.
    if (!region)
        return Devices::eSelectionMiss;
    // The null matrix keeps the sphere in local coordinates, so no frame has to be built here,
    // unlike in the volume tests.
    return SurfaceSelection::PickSolid<T>(this, Carried(nullptr), *region, dc, sc, ts, hits);
}

template <class T>
ENodeSelectionResult SphereNode<T>::SphereRegionTest(Devices::ADrawContext& dc,
                                                     const Devices::SelectionContext& sc, TraversalState& ts,
                                                     Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::SphereRegion>(dc, Devices::eRegionSphere);
    if (!region)
        return Devices::eSelectionMiss;
    Objects::ADevMatrix m;
    bool none = false;
    // The sphere region is compared in world space, so no region matrix is passed. When no usable
    // frame results, the question goes back to the realized items, since a single radius could not
    // describe the carried shape.
    if (!SurfaceSelection::CurvedFrame(ts.WorldMatrix(), nullptr, false, m, none))
        return Devices::eSelectionNotHandled;
    const Objects::Sphere<T> sphere = SurfaceSelection::WorldSphere<T>(*region);
    // When none is set, m is not used and the sphere stays at the origin with its model radius.
    const Objects::EIntersectionResult result = Carried(none ? nullptr : &m).Intersect(sphere);
    // Inside counts whatever the mode, while a mere crossing counts in crossing mode only. The
    // cube and cylinder tests differ: there each mode has its own predicate.
    const bool hit =
        result == Objects::eIntersectInside || (result == Objects::eIntersectCrossing && sc.mode == Devices::eSelectCrossing);
    return hit ? SurfaceSelection::VolumeHit(this, dc, sc, ts, hits) : Devices::eSelectionMiss;
}

template <class T>
ENodeSelectionResult SphereNode<T>::CubeRegionTest(Devices::ADrawContext& dc,
                                                   const Devices::SelectionContext& sc, TraversalState& ts,
                                                   Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::CubeRegion>(dc, Devices::eRegionCube);
    if (!region)
        return Devices::eSelectionMiss;
    Objects::ADevMatrix m;
    bool none = false;
    // The region's matrix is passed too, so the sphere ends up in the region's own frame. There
    // the cube is the plain box from Min to Max, and a turned cube needs no special test.
    if (!SurfaceSelection::CurvedFrame(ts.WorldMatrix(), region->WorldMatrix(), true, m, none))
        return Devices::eSelectionNotHandled;
    const Objects::Sphere<T> shape = Carried(none ? nullptr : &m);
    const Objects::SBox3 cube = SurfaceSelection::CubeBox(region->Min(), region->Max());
    // Crossing mode asks for contact and window mode for full containment; a mode that is neither
    // gives a miss.
    const bool hit = (sc.mode == Devices::eSelectCrossing && shape.Intersect(cube)) || (sc.mode == Devices::eSelectWindow && shape.ContainedIn(cube));
    return hit ? SurfaceSelection::VolumeHit(this, dc, sc, ts, hits) : Devices::eSelectionMiss;
}

template <class T>
ENodeSelectionResult SphereNode<T>::CylinderRegionTest(Devices::ADrawContext& dc,
                                                       const Devices::SelectionContext& sc,
                                                       TraversalState& ts, Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::CylinderRegion>(dc, Devices::eRegionCylinder);
    if (!region)
        return Devices::eSelectionMiss;
    Objects::ADevMatrix m;
    bool none = false;
    // As for the cube, the sphere moves into the region's frame, so that the cylinder is described
    // by a half height and a radius alone.
    if (!SurfaceSelection::CurvedFrame(ts.WorldMatrix(), region->WorldMatrix(), true, m, none))
        return Devices::eSelectionNotHandled;
    const Objects::Sphere<T> shape = Carried(none ? nullptr : &m);
    const T half = SurfaceSelection::HalfHeight<T>(region->Height());
    const T radius = T(region->Radius());
    const bool hit =
        (sc.mode == Devices::eSelectCrossing && shape.Intersect(half, radius)) || (sc.mode == Devices::eSelectWindow && shape.ContainedIn(half, radius));
    return hit ? SurfaceSelection::VolumeHit(this, dc, sc, ts, hits) : Devices::eSelectionMiss;
}

template class SphereNode<float>;
template class SphereNode<double>;
} // namespace Graphics
} // namespace Vyx
