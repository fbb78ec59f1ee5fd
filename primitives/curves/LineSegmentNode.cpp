/*
 * Implements the node for a straight segment between two points. Its vertex count does not vary
 * with the level unless realized vertices say otherwise, and picking builds a local copy of the
 * segment that the inherited PickStraight tests. Identity and copying follow the same pattern as
 * the other curve nodes.
 */
#include "primitives/curves/LineSegmentNode.h"

#include "core/nodes/ItemFlags.h"
#include "platform/devices/selection/SelectionRegion.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

// Neither this constructor nor the next sets HasLODs, unlike the sampled curves: a straight
// segment gains nothing from more vertices.
template <class T> LineSegmentNode<T>::LineSegmentNode() {}

template <class T> LineSegmentNode<T>::LineSegmentNode(Objects::LineSegment<T>* model)
{
    APrimitiveNode::Model(model);
}

template <class T> LineSegmentNode<T>::LineSegmentNode(const LineSegmentNode& other) : ALineNode<T>(other) {}

template <class T> LineSegmentNode<T>& LineSegmentNode<T>::operator=(const LineSegmentNode& other)
{
    ALineNode<T>::operator=(other);
    return *this;
}

template <class T> LineSegmentNode<T>::~LineSegmentNode() = default;

template <class T> UString* LineSegmentNode<T>::InterfaceID()
{
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"LineSegmentNode<float>" : u"LineSegmentNode<double>");
    return id;
}

template <class T> void* LineSegmentNode<T>::GetInterface(UString* id)
{
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id && id == InterfaceID())
        return this;
    return ALineNode<T>::GetInterface(id);
}

template <class T> UString* LineSegmentNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int LineSegmentNode<T>::VertexCountOfLOD(int lod)
{
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    // The two end points, whatever the level. Only the presence of a model is checked, not its
    // type.
    return this->Model() ? 2 : 0;
}

template <class T>
Devices::ENodeSelectionResult
LineSegmentNode<T>::SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                               TraversalState& ts, Devices::IIntersectionList* hits)
{
    // Only pick rays are tested here; a node without a model leaves the pick
    // to its (empty) items.
    Objects::APrimitive* m = this->Model();
    auto* ray =
        m ? static_cast<Objects::LineSegment<T>*>(m->GetInterface(Objects::LineSegment<T>::InterfaceID()))
          : nullptr;
    // Also taken when the model is not a segment of this precision, so the end points below are
    // read only from a matching model.
    if (!ray)
        return Devices::eSelectionNotHandled;
    // The start moves to the origin because the world matrix carries the offset. A segment from
    // (2, 0, 0) to (5, 4, 0) becomes (0, 0, 0) to (3, 4, 0); with the model's own points the
    // offset would count twice.
    Objects::LineSegment<T> local(vec3<T>{T(0), T(0), T(0)},
                                  Objects::CurveMath::Sub(ray->End(), ray->Start()));
    return this->PickStraight(local, dc, sc, ts, hits);
}

template class LineSegmentNode<float>;
template class LineSegmentNode<double>;
} // namespace Graphics
} // namespace Vyx
