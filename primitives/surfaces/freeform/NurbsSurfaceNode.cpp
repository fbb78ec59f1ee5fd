/*
 * Gives ASurfaceNode a NURBS surface as its model and a vertex count for each level of detail. A
 * field added here would also have to be copied in both the copy constructor and the assignment.
 */
#include "primitives/surfaces/freeform/NurbsSurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> NurbsSurfaceNode<T>::NurbsSurfaceNode() = default;

template <class T> NurbsSurfaceNode<T>::NurbsSurfaceNode(Objects::NurbsSurface<T>* model)
{
    APrimitiveNode::Model(model);
}

template <class T>
NurbsSurfaceNode<T>::NurbsSurfaceNode(const NurbsSurfaceNode& other) : ASurfaceNode<T>(other)
{
}

template <class T> NurbsSurfaceNode<T>& NurbsSurfaceNode<T>::operator=(const NurbsSurfaceNode& other)
{
    ASurfaceNode<T>::operator=(other);
    return *this;
}

template <class T> NurbsSurfaceNode<T>::~NurbsSurfaceNode() = default;

template <class T> int NurbsSurfaceNode<T>::VertexCountOfLOD(int lod)
{
    // The name comes from a base that depends on T, so this-> is needed for it to be found.
    return this->ScaledVertexCount(lod, Objects::Surface<T>::InterfaceID(), true);
}

template class NurbsSurfaceNode<float>;
template class NurbsSurfaceNode<double>;
} // namespace Graphics
} // namespace Vyx
