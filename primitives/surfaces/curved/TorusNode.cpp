/*
 * Answers selection for a torus against sphere regions only. SelectTest makes sure there is a
 * model and passes on to the base's RegionKindTest, which reaches SphereRegionTest for that region
 * kind. That test builds a temporary torus in world space and leaves the model untouched.
 */
#include "primitives/surfaces/curved/TorusNode.h"

#include "platform/devices/selection/SphereRegion.h"
#include "primitives/surfaces/base/SurfaceSelection.h"

namespace Vyx
{
namespace Graphics
{
using Devices::ENodeSelectionResult;
using Objects::UString;

template <class T> TorusNode<T>::TorusNode() = default;

template <class T> TorusNode<T>::TorusNode(Objects::Torus<T>* model)
{
    APrimitiveNode::Model(model);
}

template <class T> TorusNode<T>::TorusNode(const TorusNode& other) : ASurfaceNode<T>(other) {}

template <class T> TorusNode<T>& TorusNode<T>::operator=(const TorusNode& other)
{
    ASurfaceNode<T>::operator=(other);
    return *this;
}

template <class T> TorusNode<T>::~TorusNode() = default;

template <class T> int TorusNode<T>::VertexCountOfLOD(int lod)
{
    return this->ScaledVertexCount(lod, Objects::Torus<T>::InterfaceID(), true);
}

// Fetched anew on each call, so a model set after construction is the one tested; null when there
// is none.
template <class T> Objects::Torus<T>* TorusNode<T>::TorusModel()
{
    Objects::APrimitive* m = this->Model();
    return m ? static_cast<Objects::Torus<T>*>(m->GetInterface(Objects::Torus<T>::InterfaceID())) : nullptr;
}

template <class T>
ENodeSelectionResult TorusNode<T>::SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                              TraversalState& ts, Devices::IIntersectionList* hits)
{
    // SphereRegionTest reads the radii and axis without a check, so a node without a model has to
    // stop here.
    if (!TorusModel())
        return Devices::eSelectionNotHandled;
    return this->RegionKindTest(dc, sc, ts, hits); // only sphere regions are answered
}

template <class T>
ENodeSelectionResult TorusNode<T>::SphereRegionTest(Devices::ADrawContext& dc,
                                                    const Devices::SelectionContext& sc, TraversalState& ts,
                                                    Devices::IIntersectionList* hits)
{
    auto* region = SurfaceSelection::Region<Devices::SphereRegion>(dc, Devices::eRegionSphere);
    if (!region)
        return Devices::eSelectionMiss;
    Objects::ADevMatrix m;
    bool none = false;
    // Without a usable frame the exact test is given up and the realized items decide.
    if (!SurfaceSelection::CurvedFrame(ts.WorldMatrix(), nullptr, false, m, none))
        return Devices::eSelectionNotHandled;
    Objects::Torus<T>* model = TorusModel();
    // Starts at the local origin, which is already right when no matrix applies. The two radii are
    // neighbours of the same type, major first, so swapping them would still compile.
    Objects::Torus<T> torus(vec3<T>{T(0), T(0), T(0)}, model->MajorRadius(), model->MinorRadius(),
                            model->Axis());
    // Both radii take the same scale, which keeps the proportions of the torus: major 4 and minor
    // 1 with scale 2.5 become 10 and 2.5. The products are formed in double before they are
    // narrowed to T.
    if (!none)
    {
        const SurfaceSelection::Similarity s = SurfaceSelection::SimilarityOf(m);
        const vec3<T> axis = SurfaceSelection::Direction<T>(m, model->Axis());
        torus = Objects::Torus<T>(vec3<T>{T(s.centre.x), T(s.centre.y), T(s.centre.z)},
                                  T(double(model->MajorRadius()) * s.scale),
                                  T(double(model->MinorRadius()) * s.scale),
                                  vec3<T>{T(axis.x * s.s), T(axis.y * s.s), T(axis.z * s.s)});
    }
    const Objects::Sphere<T> sphere = SurfaceSelection::WorldSphere<T>(*region);
    // Contact is enough in crossing mode, window mode needs the whole torus within the sphere, and
    // a mode that is neither misses.
    const bool hit = (sc.mode == Devices::eSelectCrossing && torus.Intersect(sphere)) || (sc.mode == Devices::eSelectWindow && torus.ContainedIn(sphere));
    return hit ? SurfaceSelection::VolumeHit(this, dc, sc, ts, hits) : Devices::eSelectionMiss;
}

template class TorusNode<float>;
template class TorusNode<double>;
} // namespace Graphics
} // namespace Vyx
