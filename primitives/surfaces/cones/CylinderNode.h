#pragma once

#include "platform/objects/geometry/surfaces/Cylinder.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/surfaces/base/ASurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
// A cylinder (bottom centre, height direction, height, radius), realized by
// level of detail; answers pick rays and sphere regions.
template <class T> class VYX_GRAPHICS_API CylinderNode : public ASurfaceNode<T>
{
public:
    CylinderNode();
    explicit CylinderNode(Objects::Cylinder<T>* model);
    CylinderNode(const CylinderNode& other);
    CylinderNode& operator=(const CylinderNode& other);

    VYX_CLASS_IDENTITY(CylinderNode,
                       sizeof(T) == sizeof(float) ? u"CylinderNode<float>" : u"CylinderNode<double>",
                       ASurfaceNode<T>)
    int VertexCountOfLOD(int lod) override;
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;

protected:
    ~CylinderNode() override;

    Objects::Cylinder<T>* CylinderModel();
};

extern template class CylinderNode<float>;
extern template class CylinderNode<double>;
} // namespace Graphics
} // namespace Vyx
