#include "primitives/surfaces/curved/DiskNode.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

template <class T> DiskNode<T>::DiskNode() = default;

template <class T> DiskNode<T>::DiskNode(Objects::Disk<T>* disk) : mDisk(disk)
{
    APrimitiveNode::Model(disk);
}

template <class T>
DiskNode<T>::DiskNode(const DiskNode& other) : ASurfaceNode<T>(other), mDisk(other.mDisk.Get())
{
}

template <class T> DiskNode<T>& DiskNode<T>::operator=(const DiskNode& other)
{
    ASurfaceNode<T>::operator=(other);
    mDisk = other.mDisk.Get();
    return *this;
}

template <class T> DiskNode<T>::~DiskNode()
{
    mDisk = nullptr;
}

template <class T> UString* DiskNode<T>::InterfaceID()
{
    static UString* const id =
        Objects::Intern(sizeof(T) == sizeof(float) ? u"DiskNode<float>" : u"DiskNode<double>");
    return id;
}

template <class T> void* DiskNode<T>::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ASurfaceNode<T>::GetInterface(id);
}

template <class T> UString* DiskNode<T>::ClassName()
{
    return InterfaceID();
}

template <class T> int DiskNode<T>::VertexCountOfLOD(int lod)
{
    return this->ScaledVertexCount(lod, Objects::Disk<T>::InterfaceID(), false);
}

template class DiskNode<float>;
template class DiskNode<double>;
} // namespace Graphics
} // namespace Vyx
