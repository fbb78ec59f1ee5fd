/*
 * Ties a cylinder model to the shared surface node. Selection fetches the model through
 * CylinderModel on each call, so it follows a later change of model, and the geometry tests
 * themselves are those in TruncatedConeSelection.
 */
#include "primitives/surfaces/cones/CylinderNode.h"

#include "primitives/surfaces/cones/TruncatedConeSelection.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> CylinderNode<T>::CylinderNode() = default;

template <class T> CylinderNode<T>::CylinderNode(Objects::Cylinder<T>* model)
{
    APrimitiveNode::Model(model);
}

template <class T> CylinderNode<T>::CylinderNode(const CylinderNode& other) : ASurfaceNode<T>(other) {}

template <class T> CylinderNode<T>& CylinderNode<T>::operator=(const CylinderNode& other)
{
    ASurfaceNode<T>::operator=(other);
    return *this;
}

template <class T> CylinderNode<T>::~CylinderNode() = default;

template <class T> int CylinderNode<T>::VertexCountOfLOD(int lod)
{
    return this->ScaledVertexCount(lod, Objects::Cylinder<T>::InterfaceID(), true);
}

template <class T> Objects::Cylinder<T>* CylinderNode<T>::CylinderModel()
{
    Objects::APrimitive* m = this->Model();
    return m ? static_cast<Objects::Cylinder<T>*>(m->GetInterface(Objects::Cylinder<T>::InterfaceID()))
             : nullptr;
}

// Point and sphere regions are tested against the solid; a missing model or another region kind
// gives eSelectionNotHandled, not a miss.
template <class T>
Devices::ENodeSelectionResult
CylinderNode<T>::SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                            TraversalState& ts, Devices::IIntersectionList* hits)
{
    return TruncatedConeSelection::SelectTest<T>(this, CylinderModel(), dc, sc, ts, hits);
}

// The member bodies live in this source file, so a T other than these two would compile against
// the header but fail to link.
template class CylinderNode<float>;
template class CylinderNode<double>;
} // namespace Graphics
} // namespace Vyx
