/*
 * Draws and picks a line without ends by handing the model's direction to helpers inherited from
 * ALineNode. Drawing clips the line to the view, so it is worked out anew at each realization,
 * while picking tests an unclipped line. Both look the model up through its interface id and do
 * nothing of their own when it is absent.
 */
#include "primitives/curves/XLineNode.h"

#include "core/nodes/ItemFlags.h"
#include "platform/devices/selection/SelectionRegion.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> XLineNode<T>::XLineNode() {}

template <class T> XLineNode<T>::XLineNode(Objects::XLine<T>* model)
{
    this->SetFlags(ItemFlag::RayOrLine | ItemFlag::NoCulling | ItemFlag::Unbounded, true);
    APrimitiveNode::Model(model);
}

template <class T> XLineNode<T>::XLineNode(const XLineNode& other) : ALineNode<T>(other) {}

template <class T> XLineNode<T>& XLineNode<T>::operator=(const XLineNode& other)
{
    ALineNode<T>::operator=(other);
    return *this;
}

template <class T> XLineNode<T>::~XLineNode() = default;

template <class T> UString* XLineNode<T>::InterfaceID()
{
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"XLineNode<float>" : u"XLineNode<double>");
    return id;
}

template <class T> void* XLineNode<T>::GetInterface(UString* id)
{
    if (id == ARenderNode::InterfaceID())
        return static_cast<ARenderNode*>(this);
    if (id && id == InterfaceID())
        return this;
    return ALineNode<T>::GetInterface(id);
}

template <class T> UString* XLineNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int XLineNode<T>::VertexCountOfLOD(int lod)
{
    const int realized = this->RealizedVertexCountOfLOD(lod);
    if (realized > 0)
        return realized;
    // Before anything is realized the estimate is the two ends of one straight segment, whatever
    // the level.
    return this->Model() ? 2 : 0;
}

template <class T>
Devices::ENodeSelectionResult XLineNode<T>::SelectTest(Devices::ADrawContext& dc,
                                                       const Devices::SelectionContext& sc,
                                                       TraversalState& ts, Devices::IIntersectionList* hits)
{
    // Only pick rays are tested here; a node without a model leaves the pick
    // to its (empty) items.
    Objects::APrimitive* m = this->Model();
    auto* ray =
        m ? static_cast<Objects::XLine<T>*>(m->GetInterface(Objects::XLine<T>::InterfaceID())) : nullptr;
    if (!ray)
        return Devices::eSelectionNotHandled;
    // Only the direction is taken from the model; the line passes through the local origin, not
    // the model's point. RealizeNode also hands on the direction alone, so both must keep the same
    // convention or the pick would miss the drawn line.
    Objects::XLine<T> local(vec3<T>{T(0), T(0), T(0)}, ray->Direction());
    return this->PickStraight(local, dc, sc, ts, hits);
}

template <class T>
void XLineNode<T>::RealizeNode(Devices::ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator**)
{
    // The refusal comes before the direction is read, so no clipping is tried with it.
    if (this->RefuseNonFiniteModel())
        return;
    Objects::APrimitive* m = this->Model();
    auto* line =
        m ? static_cast<Objects::XLine<T>*>(m->GetInterface(Objects::XLine<T>::InterfaceID())) : nullptr;
    if (!line)
        return; // nothing to draw without a model
    // No realized flag is tested on the way here, because the clipped ends depend on the current
    // view and would be stale after a camera move.
    this->RealizeClippedLine(dc, ts, false, line->Direction());
}

template class XLineNode<float>;
template class XLineNode<double>;
} // namespace Graphics
} // namespace Vyx
