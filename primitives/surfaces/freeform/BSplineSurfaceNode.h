#pragma once

#include "platform/objects/geometry/surfaces/BSplineSurface.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/surfaces/base/ASurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
// A B-spline surface, evaluated and sampled by its model, realized by level of
// detail; answers no region of its own (its realized items do).
template <class T> class VYX_GRAPHICS_API BSplineSurfaceNode : public ASurfaceNode<T>
{
public:
    BSplineSurfaceNode();
    explicit BSplineSurfaceNode(Objects::BSplineSurface<T>* model);
    BSplineSurfaceNode(const BSplineSurfaceNode& other);
    BSplineSurfaceNode& operator=(const BSplineSurfaceNode& other);

    VYX_CLASS_IDENTITY(BSplineSurfaceNode,
                       sizeof(T) == sizeof(float) ? u"BSplineSurfaceNode<float>"
                                                  : u"BSplineSurfaceNode<double>",
                       ASurfaceNode<T>)
    int VertexCountOfLOD(int lod) override;

protected:
    ~BSplineSurfaceNode() override;
};

extern template class BSplineSurfaceNode<float>;
extern template class BSplineSurfaceNode<double>;
} // namespace Graphics
} // namespace Vyx
