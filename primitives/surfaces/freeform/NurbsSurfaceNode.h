#pragma once

#include "platform/objects/geometry/surfaces/NurbsSurface.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/surfaces/base/ASurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
// A NURBS surface, evaluated and sampled by its model, realized by level of
// detail; answers no region of its own (its realized items do).
template <class T> class VYX_GRAPHICS_API NurbsSurfaceNode : public ASurfaceNode<T>
{
public:
    NurbsSurfaceNode();
    explicit NurbsSurfaceNode(Objects::NurbsSurface<T>* model);
    NurbsSurfaceNode(const NurbsSurfaceNode& other);
    NurbsSurfaceNode& operator=(const NurbsSurfaceNode& other);

    VYX_CLASS_IDENTITY(NurbsSurfaceNode,
                       sizeof(T) == sizeof(float) ? u"NurbsSurfaceNode<float>" : u"NurbsSurfaceNode<double>",
                       ASurfaceNode<T>)
    int VertexCountOfLOD(int lod) override;

protected:
    ~NurbsSurfaceNode() override;
};

extern template class NurbsSurfaceNode<float>;
extern template class NurbsSurfaceNode<double>;
} // namespace Graphics
} // namespace Vyx
