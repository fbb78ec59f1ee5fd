#pragma once

#include "platform/objects/geometry/points/PointArray.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/nodes/APrimitiveNode.h"

namespace Vyx
{
namespace Graphics
{
class PointStyle;

// A set of points, drawn as one point list in array order, or with a
// PointStyle attached as that style's markers. It realizes at level 15 only.
// At object level a selection gives one item hit for the set
// (ObjectTest), at the vertex levels one vertex hit per point in the region
// (CollectVertices).
template <class T>
class VYX_GRAPHICS_API PointArrayNode : public APrimitiveNode,
                                        public Objects::NetObjectCountImpl<PointArrayNode<T>>
{
    VYX_NET_OBJECT_COUNT(PointArrayNode);

public:
    explicit PointArrayNode(Objects::PointArray<T>* model);
    PointArrayNode(const PointArrayNode& other);
    PointArrayNode& operator=(const PointArrayNode& other);

    VYX_CLASS_IDENTITY(PointArrayNode,
                       sizeof(T) == sizeof(float) ? u"PointArrayNode<float>" : u"PointArrayNode<double>",
                       APrimitiveNode)

    PointStyle* Style() const;
    void Style(PointStyle* style);

    // The box of the points placed by the world matrix and the locale; the
    // cleared box for no point.
    Objects::SBox3 WorldBox() override;
    using APrimitiveNode::WorldBox;
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;
    IChangePacket* NewChangePacket() override;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator** it) override;
    Devices::EffectInstance* EffectInst() override { return mEffect.Get(); }
    void EffectInst(Devices::EffectInstance* effect) override { mEffect = effect; }
    using APrimitiveNode::Model;

    // One item hit for the set, by the selection context's mode: 1 all points
    // in the region, 2 and 3 all points or (on a point region, nearer than
    // the hits so far) some.
    virtual Devices::ENodeSelectionResult ObjectTest(Devices::ADrawContext& dc,
                                                     const Devices::SelectionContext& sc, TraversalState& ts,
                                                     Devices::IIntersectionList* hits);
    // One vertex hit per point in the region (every point when the node's
    // box lies wholly inside it).
    virtual Devices::ENodeSelectionResult CollectVertices(Devices::ADrawContext& dc,
                                                          const Devices::SelectionContext& sc,
                                                          TraversalState& ts,
                                                          Devices::IIntersectionList* hits);

protected:
    ~PointArrayNode() override;

private:
    Objects::PointArray<T>* Points();

    Objects::SBox3 mBox;
};

extern template class PointArrayNode<float>;
extern template class PointArrayNode<double>;
} // namespace Graphics
} // namespace Vyx
