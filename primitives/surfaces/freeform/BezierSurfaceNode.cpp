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

template <class T> UString* BezierSurfaceNode<T>::InterfaceID()
{
    static UString* const id = Objects::Intern(sizeof(T) == sizeof(float) ? u"BezierSurfaceNode<float>"
                                                                          : u"BezierSurfaceNode<double>");
    return id;
}

template <class T> void* BezierSurfaceNode<T>::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ASurfaceNode<T>::GetInterface(id);
}

template <class T> UString* BezierSurfaceNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int BezierSurfaceNode<T>::VertexCountOfLOD(int lod)
{
    return this->ScaledVertexCount(lod, Objects::BezierSurface<T>::InterfaceID(), true);
}

template class BezierSurfaceNode<float>;
template class BezierSurfaceNode<double>;
} // namespace Graphics
} // namespace Vyx
