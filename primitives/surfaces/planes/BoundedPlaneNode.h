#pragma once

#include "platform/objects/geometry/surfaces/BoundedPlane.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/surfaces/base/ASurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
// A finite parallelogram (an origin and two axes U and V), realized by
// level of detail; answers pick rays and sphere, cube and cylinder regions.
template <class T> class VYX_GRAPHICS_API BoundedPlaneNode : public ASurfaceNode<T>
{
public:
    BoundedPlaneNode();
    explicit BoundedPlaneNode(Objects::BoundedPlane<T>* plane);
    BoundedPlaneNode(Objects::BoundedPlane<T>* plane, SurfaceStyle* style);
    BoundedPlaneNode(const BoundedPlaneNode& other);
    BoundedPlaneNode& operator=(const BoundedPlaneNode& other);

    VYX_CLASS_IDENTITY(BoundedPlaneNode,
                       sizeof(T) == sizeof(float) ? u"BoundedPlaneNode<float>" : u"BoundedPlaneNode<double>",
                       ASurfaceNode<T>)
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;

protected:
    ~BoundedPlaneNode() override;

private:
    int VertexCountOfLOD(int lod) override;
    Objects::BoundedPlane<T>* PlaneModel();
    // The model carried by a matrix: origin at the image of the local
    // origin, axes as directions (the model itself in its local frame when
    // no matrix applies).
    Objects::BoundedPlane<T> Carried(const Objects::ADevMatrix* m);
    Devices::ENodeSelectionResult PointRegionTest(Devices::ADrawContext& dc,
                                                  const Devices::SelectionContext& sc, TraversalState& ts,
                                                  Devices::IIntersectionList* hits) override;
    Devices::ENodeSelectionResult SphereRegionTest(Devices::ADrawContext& dc,
                                                   const Devices::SelectionContext& sc, TraversalState& ts,
                                                   Devices::IIntersectionList* hits) override;
    Devices::ENodeSelectionResult CubeRegionTest(Devices::ADrawContext& dc,
                                                 const Devices::SelectionContext& sc, TraversalState& ts,
                                                 Devices::IIntersectionList* hits) override;
    Devices::ENodeSelectionResult CylinderRegionTest(Devices::ADrawContext& dc,
                                                     const Devices::SelectionContext& sc, TraversalState& ts,
                                                     Devices::IIntersectionList* hits) override;
};

extern template class BoundedPlaneNode<float>;
extern template class BoundedPlaneNode<double>;
} // namespace Graphics
} // namespace Vyx
