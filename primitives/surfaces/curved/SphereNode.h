#pragma once

#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/surfaces/base/ASurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
// A sphere, realized by level of detail (equal spheres share one sampled
// unit sphere); answers pick rays and sphere, cube and cylinder regions.
template <class T> class VYX_GRAPHICS_API SphereNode : public ASurfaceNode<T>
{
public:
    SphereNode();
    explicit SphereNode(Objects::Sphere<T>* model);
    SphereNode(const SphereNode& other);
    SphereNode& operator=(const SphereNode& other);

    VYX_CLASS_IDENTITY(SphereNode, sizeof(T) == sizeof(float) ? u"SphereNode<float>" : u"SphereNode<double>",
                       ASurfaceNode<T>)
    int VertexCountOfLOD(int lod) override;
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;

protected:
    ~SphereNode() override;

    Objects::Sphere<T>* SphereModel();
    // The model's sphere in the frame m carries the local frame to (at the
    // local origin when no matrix applies).
    Objects::Sphere<T> Carried(const Objects::ADevMatrix* m);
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

extern template class SphereNode<float>;
extern template class SphereNode<double>;
} // namespace Graphics
} // namespace Vyx
