/*
 * Gives ASurfaceNode a Bezier surface as its model and a vertex count for each level of detail.
 * The node adds no state, so copying is the base's work alone.
 */
#include "primitives/surfaces/freeform/BezierSurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> BezierSurfaceNode<T>::BezierSurfaceNode() = default;

template <class T> BezierSurfaceNode<T>::BezierSurfaceNode(Objects::BezierSurface<T>* model)
{
    APrimitiveNode::Model(model);
}

template <class T>
BezierSurfaceNode<T>::BezierSurfaceNode(const BezierSurfaceNode& other) : ASurfaceNode<T>(other)
{
}

template <class T> BezierSurfaceNode<T>& BezierSurfaceNode<T>::operator=(const BezierSurfaceNode& other)
{
    ASurfaceNode<T>::operator=(other);
    return *this;
}

template <class T> BezierSurfaceNode<T>::~BezierSurfaceNode() = default;

template <class T> int BezierSurfaceNode<T>::VertexCountOfLOD(int lod)
{
    // The id is that of BezierSurface<T> itself, so the model must answer to that interface, not
    // just to Surface<T>.
    return this->ScaledVertexCount(lod, Objects::BezierSurface<T>::InterfaceID(), true);
}

template class BezierSurfaceNode<float>;
template class BezierSurfaceNode<double>;
} // namespace Graphics
} // namespace Vyx
