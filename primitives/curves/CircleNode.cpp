#include "primitives/curves/CircleNode.h"

#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SphereRegion.h"
#include "primitives/nodes/SelectionSupport.h"
#include "primitives/nodes/TransformHelpers.h"

#include <cmath>

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> CircleNode<T>::CircleNode(Objects::Circle<T>* model)
{
    APrimitiveNode::Model(model);
    this->SetFlags(ItemFlag::HasLODs, true);
}

template <class T> CircleNode<T>::CircleNode(const CircleNode& other) : ALineNode<T>(other) {}

template <class T> CircleNode<T>& CircleNode<T>::operator=(const CircleNode& other)
{
    ALineNode<T>::operator=(other);
    return *this;
}

template <class T> CircleNode<T>::~CircleNode() = default;

template <class T> UString* CircleNode<T>::InterfaceID()
{
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"CircleNode<float>" : u"CircleNode<double>");
    return id;
}

template <class T> void* CircleNode<T>::GetInterface(UString* id)
{
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id && id == InterfaceID())
        return this;
    return ALineNode<T>::GetInterface(id);
}

template <class T> UString* CircleNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int CircleNode<T>::VertexCountOfLOD(int lod)
{
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    Objects::APrimitive* m = this->Model();
    auto* curve =
        m ? static_cast<Objects::Circle<T>*>(m->GetInterface(Objects::Circle<T>::InterfaceID())) : nullptr;
    if (!curve)
        return 0;
    const float f = static_cast<float>(lod) / 15.0f;
    return static_cast<int>(static_cast<float>(curve->SamplingCount()) * f);
}

// The model in the node's local frame: its centre at the origin (the world
// matrix carries the geometry offset).
template <class T> Objects::Circle<T> CircleNode<T>::LocalCurve()
{
    auto* model =
        static_cast<Objects::Circle<T>*>(this->Model()->GetInterface(Objects::Circle<T>::InterfaceID()));
    return Objects::Circle<T>(vec3<T>{T(0), T(0), T(0)}, model->Radius(), model->Norm());
}

// The local circle carried by a similarity to world space: centre, radius
// scaled by the length of the matrix's first axis, normal through the upper
// 3 x 3 divided by that scale. Not handled for a matrix whose M44 is 0.
template <class T>
Objects::Circle<T> CircleNode<T>::WorldCurve(const Objects::Circle<T>& local, const Objects::ADevMatrix& m,
                                             bool& handled)
{
    const float len = std::sqrt(m.M11() * m.M11() + m.M21() * m.M21() + m.M31() * m.M31());
    const vec3<T> c = local.Center();
    const vec3<float> cf{float(c.x), float(c.y), float(c.z)};
    vec3<float> center;
    float s = len;
    if (m.M44() == 1.0f)
        TransformPoint3f(m, center, cf);
    else
    {
        if (m.M44() == 0.0f)
        {
            handled = false;
            return local;
        }
        vec4<float> h;
        TransformProject4f(m, h, vec4<float>{cf.x, cf.y, cf.z, 1.0f});
        center = {h.x, h.y, h.z};
        s = len / m.M44();
    }
    const vec3<T> n = local.Norm();
    vec3<float> normal;
    TransformDirection3f(m, normal, vec3<float>{float(n.x), float(n.y), float(n.z)});
    const float inv = float(1.0 / double(s));
    normal = {normal.x * inv, normal.y * inv, normal.z * inv};
    return Objects::Circle<T>(vec3<T>{T(center.x), T(center.y), T(center.z)}, local.Radius() * T(s),
                              vec3<T>{T(normal.x), T(normal.y), T(normal.z)});
}

template <class T>
Devices::ENodeSelectionResult CircleNode<T>::SelectTest(Devices::ADrawContext& dc,
                                                        const Devices::SelectionContext& sc,
                                                        TraversalState& ts, Devices::IIntersectionList* hits)
{
    Objects::APrimitive* m = this->Model();
    if (!m || !m->GetInterface(Objects::Circle<T>::InterfaceID()))
        return Devices::eSelectionNotHandled; // no model: the (empty) items decide
    switch (SelectionSupport::RegionKind(dc))
    {
    case Devices::eRegionPoint:
        return PointRegionTest(dc, sc, ts, hits);
    case Devices::eRegionSphere:
        return SphereRegionTest(dc, sc, ts, hits);
    default:
        return Devices::eSelectionNotHandled;
    }
}

template <class T>
Devices::ENodeSelectionResult
CircleNode<T>::PointRegionTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                               TraversalState& ts, Devices::IIntersectionList* hits)
{
    bool invalid = false;
    auto* region = static_cast<Devices::PointRegion*>(SelectionSupport::RegionOfKind(
        dc, Devices::eRegionPoint, Devices::PointRegion::InterfaceID(), invalid));
    if (!region)
        return Devices::eSelectionMiss;
    const Objects::Circle<T> curve = LocalCurve();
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
    return SelectionSupport::AddItemHit(this, dc, sc, ts, hits, true, projected.z, sc.ClosestHitOnly());
}

template <class T>
Devices::ENodeSelectionResult
CircleNode<T>::SphereRegionTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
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
    const Objects::Circle<T> local = LocalCurve();
    Objects::EIntersectionResult result;
    if (identity)
        result = local.Intersect(sphere);
    else
    {
        bool handled = true;
        const Objects::Circle<T> world = WorldCurve(local, w->Matrix(), handled);
        if (!handled)
            return Devices::eSelectionNotHandled;
        result = world.Intersect(sphere);
    }
    const bool hit =
        result == Objects::eIntersectInside || (result == Objects::eIntersectCrossing && sc.mode == 3);
    if (!hit)
        return Devices::eSelectionMiss;
    return SelectionSupport::AddItemHit(this, dc, sc, ts, hits, false, 0.0f, false);
}

template class CircleNode<float>;
template class CircleNode<double>;
} // namespace Graphics
} // namespace Vyx
