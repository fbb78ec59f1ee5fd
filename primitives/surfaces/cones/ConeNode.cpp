/*
 * Ties a cone model to the shared surface node. The base stores the model, ConeModel fetches it
 * back as a cone, and SelectTest hands that cone to the selection code shared with cylinders.
 * Copying is left wholly to ASurfaceNode.
 */
#include "primitives/surfaces/cones/ConeNode.h"

#include "primitives/surfaces/cones/TruncatedConeSelection.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> ConeNode<T>::ConeNode() = default;

template <class T> ConeNode<T>::ConeNode(Objects::Cone<T>* model)
{
    APrimitiveNode::Model(model);
}

template <class T> ConeNode<T>::ConeNode(const ConeNode& other) : ASurfaceNode<T>(other) {}

template <class T> ConeNode<T>& ConeNode<T>::operator=(const ConeNode& other)
{
    ASurfaceNode<T>::operator=(other);
    return *this;
}

template <class T> ConeNode<T>::~ConeNode() = default;

template <class T> int ConeNode<T>::VertexCountOfLOD(int lod)
{
    return this->ScaledVertexCount(lod, Objects::Cone<T>::InterfaceID(), true);
}

// GetInterface returns an untyped pointer, so the id asked for and the type cast to must stay the
// same. The result is null when no model is set, and SelectTest then ends as eSelectionNotHandled.
template <class T> Objects::Cone<T>* ConeNode<T>::ConeModel()
{
    Objects::APrimitive* m = this->Model();
    return m ? static_cast<Objects::Cone<T>*>(m->GetInterface(Objects::Cone<T>::InterfaceID())) : nullptr;
}

template <class T>
Devices::ENodeSelectionResult ConeNode<T>::SelectTest(Devices::ADrawContext& dc,
                                                      const Devices::SelectionContext& sc, TraversalState& ts,
                                                      Devices::IIntersectionList* hits)
{
    return TruncatedConeSelection::SelectTest<T>(this, ConeModel(), dc, sc, ts, hits);
}

template class ConeNode<float>;
template class ConeNode<double>;
} // namespace Graphics
} // namespace Vyx
