/*
 * Gives ASurfaceNode a B-spline surface as its model and a vertex count for each level of detail.
 * Copying is passed to the base, and SelectTest is not overridden.
 */
#include "primitives/surfaces/freeform/BSplineSurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> BSplineSurfaceNode<T>::BSplineSurfaceNode() = default;

template <class T> BSplineSurfaceNode<T>::BSplineSurfaceNode(Objects::BSplineSurface<T>* model)
{
    APrimitiveNode::Model(model);
}

template <class T>
BSplineSurfaceNode<T>::BSplineSurfaceNode(const BSplineSurfaceNode& other) : ASurfaceNode<T>(other)
{
}

template <class T> BSplineSurfaceNode<T>& BSplineSurfaceNode<T>::operator=(const BSplineSurfaceNode& other)
{
    ASurfaceNode<T>::operator=(other);
    return *this;
}

template <class T> BSplineSurfaceNode<T>::~BSplineSurfaceNode() = default;

template <class T> int BSplineSurfaceNode<T>::VertexCountOfLOD(int lod)
{
    // Asks through the general Surface<T> interface, as the NURBS node does, where the Bezier node
    // names its own type.
    return this->ScaledVertexCount(lod, Objects::Surface<T>::InterfaceID(), true);
}

template class BSplineSurfaceNode<float>;
template class BSplineSurfaceNode<double>;
} // namespace Graphics
} // namespace Vyx
