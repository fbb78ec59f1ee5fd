#pragma once

#include "platform/objects/geometry/surfaces/Cone.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/surfaces/base/ASurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
// A cone (bottom centre, height direction, height, radius), realized by
// level of detail; answers pick rays and sphere regions.
template <class T> class VYX_GRAPHICS_API ConeNode : public ASurfaceNode<T>
{
public:
    ConeNode();
    explicit ConeNode(Objects::Cone<T>* model);
    ConeNode(const ConeNode& other);
    ConeNode& operator=(const ConeNode& other);

    VYX_CLASS_IDENTITY(ConeNode, sizeof(T) == sizeof(float) ? u"ConeNode<float>" : u"ConeNode<double>",
                       ASurfaceNode<T>)
    int VertexCountOfLOD(int lod) override;
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;

protected:
    ~ConeNode() override;

    Objects::Cone<T>* ConeModel();
};

extern template class ConeNode<float>;
extern template class ConeNode<double>;
} // namespace Graphics
} // namespace Vyx
