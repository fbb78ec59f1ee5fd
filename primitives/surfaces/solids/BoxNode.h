#pragma once

#include "platform/objects/geometry/surfaces/Box.h"
#include "primitives/nodes/APrimitiveNode.h"

namespace Vyx
{
namespace Graphics
{
// An oriented solid box: its eight corners realized through the common
// primitive realization at level 15. Answers pick rays, sphere and cube
// regions; edits through BoxChangePacket.
template <class T>
class VYX_GRAPHICS_API BoxNode : public APrimitiveNode, public Objects::NetObjectCountImpl<BoxNode<T>>
{
public:
    BoxNode();
    // Stores the model as it is: no world-matrix move for its centre.
    explicit BoxNode(Objects::Box<T>* model);
    BoxNode(const BoxNode& other);
    BoxNode& operator=(const BoxNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    IChangePacket* NewChangePacket() override;
    // 8 with a model, 0 without, at every level.
    int VertexCountOfLOD(int lod) override;
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;
    Devices::EffectInstance* EffectInst() override { return mEffect.Get(); }
    void EffectInst(Devices::EffectInstance* effect) override;

    // The model as a box (null without one).
    Objects::Box<T>* BoxModel();

protected:
    ~BoxNode() override;

    // The box the tests use: centred at the local origin, the model's axes
    // and lengths.
    Objects::Box<T> LocalBox();
    Devices::ENodeSelectionResult PointRegionTest(Devices::ADrawContext& dc,
                                                  const Devices::SelectionContext& sc, TraversalState& ts,
                                                  Devices::IIntersectionList* hits);
    Devices::ENodeSelectionResult SphereRegionTest(Devices::ADrawContext& dc,
                                                   const Devices::SelectionContext& sc, TraversalState& ts,
                                                   Devices::IIntersectionList* hits);
    Devices::ENodeSelectionResult CubeRegionTest(Devices::ADrawContext& dc,
                                                 const Devices::SelectionContext& sc, TraversalState& ts,
                                                 Devices::IIntersectionList* hits);

    VYX_NET_OBJECT_COUNT(BoxNode<T>);
};

extern template class BoxNode<float>;
extern template class BoxNode<double>;
} // namespace Graphics
} // namespace Vyx
