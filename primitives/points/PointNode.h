#pragma once

#include "platform/objects/geometry/points/Point.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/nodes/APrimitiveNode.h"

namespace Vyx
{
namespace Graphics
{
class PointStyle;

// A single point. Without a style it draws one dot from a one-vertex buffer
// that every unstyled point node of a device shares ("Unit.Point.VB"); with
// a PointStyle attached it draws that style's marker, built for this node.
// It realizes at level 15 only and answers selection tests with an item hit
// (object level) or a vertex hit (vertex levels) on its point.
template <class T>
class VYX_GRAPHICS_API PointNode : public APrimitiveNode, public Objects::NetObjectCountImpl<PointNode<T>>
{
    VYX_NET_OBJECT_COUNT(PointNode);

public:
    explicit PointNode(Objects::Point<T>* model);
    PointNode(const PointNode& other);
    PointNode& operator=(const PointNode& other);

    VYX_CLASS_IDENTITY(PointNode, sizeof(T) == sizeof(float) ? u"PointNode<float>" : u"PointNode<double>",
                       APrimitiveNode)
    // The name of the shared one-vertex buffer.
    static Objects::UString* UnitBufferName();

    PointStyle* Style() const;
    // Replaces, adds or (null) removes the style; the node is drawn with it
    // from its next realization.
    void Style(PointStyle* style);
    vec3<float> Position();
    // Moves the point; the world matrix moves with it, the realized items
    // stay (they are drawn relative to the node's matrix).
    void Position(const vec3<float>& p);

    // The degenerate box at the world matrix's translation, placed by the
    // locale.
    Objects::SBox3 WorldBox() override;
    using APrimitiveNode::WorldBox;
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;
    IChangePacket* NewChangePacket() override;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator** it) override;
    Devices::EffectInstance* EffectInst() override { return mEffect.Get(); }
    void EffectInst(Devices::EffectInstance* effect) override { mEffect = effect; }
    using APrimitiveNode::Model;

protected:
    ~PointNode() override;

private:
    Objects::Point<T>* PointModel();
    // The device's shared one-vertex buffer, made on first use.
    static Devices::AVertexBuffer* UnitBuffer(Devices::AVirtualDevice* device);

    Objects::SBox3 mBox;
};

extern template class PointNode<float>;
extern template class PointNode<double>;
} // namespace Graphics
} // namespace Vyx
