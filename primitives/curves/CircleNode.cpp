/*
 * Implements the circle node: it attaches the model, gives a vertex count for each level of detail
 * and answers selection from the exact circle instead of its sampled line pieces. SelectTest
 * checks that the model is a circle, then chooses a test by region kind, and both tests pass
 * LocalCurve to the ConicSelection templates. For a pick the ray is brought into local space,
 * while for a sphere the circle is brought to world space by WorldCurve. LocalCurve relies on the
 * check in SelectTest, so it must not run before it.
 */
#include "primitives/curves/CircleNode.h"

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

template <class T> CircleNode<T>::CircleNode(Objects::Circle<T>* model)
{
    APrimitiveNode::Model(model);
    this->SetFlags(ItemFlag::HasLODs, true);
}

// HasLODs is not set again here; the copy has whatever flags the ALineNode copy gives it.
template <class T> CircleNode<T>::CircleNode(const CircleNode& other) : ALineNode<T>(other) {}

template <class T> CircleNode<T>& CircleNode<T>::operator=(const CircleNode& other)
{
    ALineNode<T>::operator=(other);
    return *this;
}

template <class T> CircleNode<T>::~CircleNode() = default;

template <class T> UString* CircleNode<T>::InterfaceID()
{
    // Interned once for each T, so GetInterface can compare ids as pointers. The size of T picks
    // the name, which keeps float and double circles apart: a query for one is not matched by the
    // other.
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"CircleNode<float>" : u"CircleNode<double>");
    return id;
}

template <class T> void* CircleNode<T>::GetInterface(UString* id)
{
    // The cast matters because the result travels as void*: it must hold the address of the very
    // type that was asked for.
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
    // A realized count wins over the estimate below, which serves only while the level has no
    // vertices.
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    Objects::APrimitive* m = this->Model();
    auto* curve =
        m ? static_cast<Objects::Circle<T>*>(m->GetInterface(Objects::Circle<T>::InterfaceID())) : nullptr;
    if (!curve)
        return 0;
    // The estimate grows linearly up to level 15. With a sampling count of 64, level 15 gives 64,
    // level 5 gives 21 (21.33 cut down) and level 0 gives 0.
    const float f = static_cast<float>(lod) / 15.0f;
    return static_cast<int>(static_cast<float>(curve->SamplingCount()) * f);
}

// The model in the node's local frame: its centre at the origin (the world
// matrix carries the geometry offset).
template <class T> Objects::Circle<T> CircleNode<T>::LocalCurve()
{
    auto* model =
        static_cast<Objects::Circle<T>*>(this->Model()->GetInterface(Objects::Circle<T>::InterfaceID()));
    // Only the centre is replaced. Keeping the model's centre would apply the offset twice once
    // the world matrix is used.
    return Objects::Circle<T>(vec3<T>{T(0), T(0), T(0)}, model->Radius(), model->Norm());
}

// The local circle carried by a similarity to world space: centre, radius
// scaled by the length of the matrix's first axis, normal through the upper
// 3 x 3 divided by that scale. Not handled for a matrix whose M44 is 0.
template <class T>
Objects::Circle<T> CircleNode<T>::WorldCurve(const Objects::Circle<T>& local, const Objects::ADevMatrix& m,
                                             bool& handled)
{
    // One axis can stand for the scale because a similarity stretches all three alike: a first
    // column of (0, 2, 0) gives 2, and a radius of 5 becomes 10.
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
            // The circle returned here only fills the return value; the caller must look at
            // handled first. Leaving now also avoids the division by M44 below.
            handled = false;
            return local;
        }
        vec4<float> h;
        TransformProject4f(m, h, vec4<float>{cf.x, cf.y, cf.z, 1.0f});
        center = {h.x, h.y, h.z};
        // M44 divides lengths as well as positions: an axis length of 4 with M44 at 2 is a scale
        // of 2.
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
    // Not a miss: other region kinds are left to the items, as for a node without a model.
    default:
        return Devices::eSelectionNotHandled;
    }
}

template <class T>
Devices::ENodeSelectionResult
CircleNode<T>::PointRegionTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                               TraversalState& ts, Devices::IIntersectionList* hits)
{
    return ConicSelection::PointRegionTest<T>(this, LocalCurve(), dc, sc, ts, hits);
}

template <class T>
Devices::ENodeSelectionResult
CircleNode<T>::SphereRegionTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                TraversalState& ts, Devices::IIntersectionList* hits)
{
    // WorldCurve is called only for a world matrix other than the identity; otherwise the local
    // circle is intersected as it is.
    return ConicSelection::SphereRegionTest<T>(this, LocalCurve(), &CircleNode<T>::WorldCurve, dc, sc, ts,
                                               hits);
}

// The member definitions are in this source file, so another T would need its own instantiation
// here to link.
template class CircleNode<float>;
template class CircleNode<double>;
} // namespace Graphics
} // namespace Vyx
