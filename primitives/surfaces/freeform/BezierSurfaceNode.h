#pragma once

#include "platform/objects/geometry/surfaces/BezierSurface.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/surfaces/base/ASurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
// A Bezier surface, evaluated and sampled by its model, realized by level of
// detail; answers no region of its own (its realized items do).
template <class T> class VYX_GRAPHICS_API BezierSurfaceNode : public ASurfaceNode<T>
{
public:
    BezierSurfaceNode();
    explicit BezierSurfaceNode(Objects::BezierSurface<T>* model);
    BezierSurfaceNode(const BezierSurfaceNode& other);
    BezierSurfaceNode& operator=(const BezierSurfaceNode& other);

    VYX_CLASS_IDENTITY(BezierSurfaceNode,
                       sizeof(T) == sizeof(float) ? u"BezierSurfaceNode<float>"
                                                  : u"BezierSurfaceNode<double>",
                       ASurfaceNode<T>)
    int VertexCountOfLOD(int lod) override;

protected:
    ~BezierSurfaceNode() override;
};

extern template class BezierSurfaceNode<float>;
extern template class BezierSurfaceNode<double>;
} // namespace Graphics
} // namespace Vyx
