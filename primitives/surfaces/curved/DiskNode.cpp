/*
 * Builds a disk node that holds its disk twice, as the base's model and in mDisk. Copying and
 * assignment must therefore carry both, and copies share the disk instead of cloning it.
 */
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

template <class T> int DiskNode<T>::VertexCountOfLOD(int lod)
{
    // Passes false where the sphere and torus nodes pass true: the count follows the U sampling
    // alone.
    return this->ScaledVertexCount(lod, Objects::Disk<T>::InterfaceID(), false);
}

template class DiskNode<float>;
template class DiskNode<double>;
} // namespace Graphics
} // namespace Vyx
