/*
 * Connects a circular arc to the curve node machinery and picks it analytically against point and
 * sphere regions. SelectTest checks the model, chooses by region kind and hands over to
 * ConicSelection with the arc in local coordinates. The sphere test also receives WorldCurve,
 * which carries that arc to world space. Other region kinds, or a node without an arc, are
 * reported as not handled.
 */
#include "primitives/curves/CircleArcNode.h"

#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SphereRegion.h"
#include "primitives/curves/ConicSelection.h"
#include "primitives/nodes/SelectionSupport.h"
#include "primitives/nodes/TransformHelpers.h"

#include <cmath>

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> CircleArcNode<T>::CircleArcNode()
{
    // A node made this way has no model yet, so its vertex estimate is 0 and SelectTest reports
    // not handled until one is set.
    this->SetFlags(ItemFlag::HasLODs, true);
}

template <class T> CircleArcNode<T>::CircleArcNode(Objects::CircleArc<T>* model)
{
    APrimitiveNode::Model(model);
    this->SetFlags(ItemFlag::HasLODs, true);
}

template <class T> CircleArcNode<T>::CircleArcNode(const CircleArcNode& other) : ALineNode<T>(other) {}

template <class T> CircleArcNode<T>& CircleArcNode<T>::operator=(const CircleArcNode& other)
{
    ALineNode<T>::operator=(other);
    return *this;
}

template <class T> CircleArcNode<T>::~CircleArcNode() = default;

template <class T> UString* CircleArcNode<T>::InterfaceID()
{
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"CircleArcNode<float>" : u"CircleArcNode<double>");
    return id;
}

template <class T> void* CircleArcNode<T>::GetInterface(UString* id)
{
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id && id == InterfaceID())
        return this;
    return ALineNode<T>::GetInterface(id);
}

template <class T> UString* CircleArcNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int CircleArcNode<T>::VertexCountOfLOD(int lod)
{
    // What has been realized for this level is preferred to the estimate below.
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    Objects::APrimitive* m = this->Model();
    auto* curve =
        m ? static_cast<Objects::CircleArc<T>*>(m->GetInterface(Objects::CircleArc<T>::InterfaceID()))
          : nullptr;
    if (!curve)
        return 0;
    // The estimate scales linearly up to level 15 and drops the fraction: 36 samples at level 4
    // give 9.6, so 9.
    const float f = static_cast<float>(lod) / 15.0f;
    return static_cast<int>(static_cast<float>(curve->SamplingCount()) * f);
}

// A copy of the model arc with its centre moved by minus the geometry
// origin (the world matrix carries it); the start point moves with it.
template <class T> Objects::CircleArc<T> CircleArcNode<T>::LocalCurve()
{
    // Neither the model nor the interface result is checked for null here. SelectTest makes both
    // checks before either region test can call this.
    auto* model = static_cast<Objects::CircleArc<T>*>(
        this->Model()->GetInterface(Objects::CircleArc<T>::InterfaceID()));
    Objects::CircleArc<T> local(*model);
    const vec3<double> o = this->GeometryOrigin();
    const vec3<T> c = model->Center();
    // The subtraction is done in double and narrowed to T afterwards, which keeps small offsets
    // when both values are large: a centre x of 1000000.5 with an origin x of 1000000 becomes 0.5.
    // The shared model is left as it was, since only the copy is moved.
    local.Center(vec3<T>{T(double(c.x) - o.x), T(double(c.y) - o.y), T(double(c.z) - o.z)});
    return local;
}

// The local arc carried by a similarity to world space: centre and start
// point as points, the normal as a direction made unit.
template <class T>
Objects::CircleArc<T> CircleArcNode<T>::WorldCurve(const Objects::CircleArc<T>& local,
                                                   const Objects::ADevMatrix& m, bool& handled)
{
    // Carries one point to world space. With M44 equal to 1 the plain point transform in T is
    // enough; otherwise the point goes through the projecting transform with w = 1, which works in
    // float even for a double arc.
    auto place = [&](const vec3<T>& p) -> vec3<T>
    {
        if (m.M44() == 1.0f)
        {
            if constexpr (sizeof(T) == sizeof(float))
            {
                vec3<float> out;
                return TransformPoint3f(m, out, p);
            }
            else
            {
                vec3<double> out;
                return TransformPoint3d(m, out, p);
            }
        }
        vec4<float> h;
        TransformProject4f(m, h, vec4<float>{float(p.x), float(p.y), float(p.z), 1.0f});
        return vec3<T>{T(h.x), T(h.y), T(h.z)};
    };
    // No arc can be placed with a zero M44, so the local one is returned as a filler and must not
    // be used. The flag is written on this path alone, so the caller has to set it to true before
    // the call.
    if (m.M44() == 0.0f)
    {
        handled = false;
        return local;
    }
    vec3<T> normal;
    if constexpr (sizeof(T) == sizeof(float))
        TransformDirection3f(m, normal, local.Norm());
    else
        TransformDirection3d(m, normal, local.Norm());
    // The matrix's scale stretches the normal as well: under a scale of 2, (0, 0, 1) becomes (0,
    // 0, 2) and is brought back to length 1 here.
    normal = Objects::CurveMath::Unit(normal);
    // The radius needs no scaling of its own, as it follows from the two placed points: centre 0
    // and start (3, 0, 0) under a scale of 2 give start (6, 0, 0), radius 6. The sweep angle
    // passes through unchanged because a similarity keeps angles, which is why other matrices do
    // not fit here.
    return Objects::CircleArc<T>(place(local.Center()), place(local.StartPoint()), normal, local.Angle());
}

template <class T>
Devices::ENodeSelectionResult
CircleArcNode<T>::SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                             TraversalState& ts, Devices::IIntersectionList* hits)
{
    Objects::APrimitive* m = this->Model();
    if (!m || !m->GetInterface(Objects::CircleArc<T>::InterfaceID()))
        return Devices::eSelectionNotHandled; // no model: the (empty) items decide
    // Only these two region kinds have an analytic test; for the rest the node's items decide, as
    // they do without a model.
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
CircleArcNode<T>::PointRegionTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                  TraversalState& ts, Devices::IIntersectionList* hits)
{
    return ConicSelection::PointRegionTest<T>(this, LocalCurve(), dc, sc, ts, hits);
}

template <class T>
Devices::ENodeSelectionResult
CircleArcNode<T>::SphereRegionTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                   TraversalState& ts, Devices::IIntersectionList* hits)
{
    // WorldCurve is passed as a function, so the shared conic code can place the arc without
    // knowing its type's details.
    return ConicSelection::SphereRegionTest<T>(this, LocalCurve(), &CircleArcNode<T>::WorldCurve, dc, sc, ts,
                                               hits);
}

template class CircleArcNode<float>;
template class CircleArcNode<double>;
} // namespace Graphics
} // namespace Vyx
