#pragma once

#include "platform/objects/geometry/surfaces/Disk.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/surfaces/base/ASurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
// A disk (centre, normal, radius), realized by level of detail; answers no
// region of its own. It keeps the disk it was built from alive for as long
// as it lives, whatever model it is given later.
template <class T> class VYX_GRAPHICS_API DiskNode : public ASurfaceNode<T>
{
public:
    DiskNode();
    explicit DiskNode(Objects::Disk<T>* disk);
    DiskNode(const DiskNode& other);
    DiskNode& operator=(const DiskNode& other);

    VYX_CLASS_IDENTITY(DiskNode, sizeof(T) == sizeof(float) ? u"DiskNode<float>" : u"DiskNode<double>",
                       ASurfaceNode<T>)
    // The U sampling scaled by the level.
    int VertexCountOfLOD(int lod) override;

protected:
    ~DiskNode() override;

private:
    Objects::AutoPtr<Objects::Disk<T>> mDisk;
};

extern template class DiskNode<float>;
extern template class DiskNode<double>;
} // namespace Graphics
} // namespace Vyx
