#pragma once

#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/surfaces/base/ASurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
// An unbounded plane, drawn as a patch that covers the current view. The
// patch is rebuilt when the view's bounding sphere leaves the sphere of the
// last patch. Each node keeps its own patch (a copy of the plane that holds
// the box it covers), so nodes that share one plane model never re-box it
// under one another. Its world box is the fixed huge box; answers pick rays
// and sphere, cube and cylinder regions.
template <class T> class VYX_GRAPHICS_API PlaneNode : public ASurfaceNode<T>
{
public:
    PlaneNode();
    // Sets item flags 0x200 and 0x4000 (the LOD agents leave the node be).
    explicit PlaneNode(Objects::XPlane<T>* plane);
    PlaneNode(const PlaneNode& other);
    PlaneNode& operator=(const PlaneNode& other);

    VYX_CLASS_IDENTITY(PlaneNode, sizeof(T) == sizeof(float) ? u"PlaneNode<float>" : u"PlaneNode<double>",
                       ASurfaceNode<T>)
    Objects::SBox3 WorldBox() override;
    using ASurfaceNode<T>::WorldBox;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator** it) override;
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;

    // The patch last realized (null before the first realization).
    Objects::XPlane<T>* Patch() { return mPatch.Get(); }

protected:
    ~PlaneNode() override;

    int VertexCountOfLOD(int lod) override;
    Objects::APrimitive* SampledModel() override;
    Objects::XPlane<T>* PlaneModel();
    // The world box of the view volume: the eight corners of the device cube
    // through the inverse view projection.
    static Objects::SBox3 FrustumBox(Devices::ADrawContext& dc);
    // The box a new patch covers for a view: a cube about the view's centre
    // whose sphere is kPatchMargin times the one that reaches from the
    // plane's nearest point over the whole view.
    static Objects::SBox3 PatchBox(const Objects::XPlane<T>& plane, const Objects::SBox3& frustum);
    static constexpr double kPatchMargin = 2.0;
    // The model's plane carried into region space by transpose(R x inverse(W)).
    Objects::XPlane<T> RegionPlane(Objects::SharedMatrix* w, Objects::SharedMatrix* r, bool& handled);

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

private:
    Objects::AutoPtr<Objects::XPlane<T>> mPatch;
};

extern template class PlaneNode<float>;
extern template class PlaneNode<double>;
} // namespace Graphics
} // namespace Vyx
