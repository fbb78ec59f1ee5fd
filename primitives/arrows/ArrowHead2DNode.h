#pragma once

#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "platform/objects/geometry/arrows/ArrowHead2D.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/nodes/PlacedNode.h"

namespace Vyx
{
namespace Devices
{
class AVertexFormat;
class EffectInstance;
} // namespace Devices
namespace Graphics
{
// The render node of a two-dimensional arrow head. The model fills one
// vertex and one index builder per part; the node makes one render item per
// part at level 15 under ("BaseData", "Unstylized") and hands them its
// effect instance. A new model or vertex format rebuilds the items; a new
// effect instance only reaches the items it has.
template <class T>
class VYX_GRAPHICS_API ArrowHead2DNode : public PlacedNode<ARenderNode>,
                                         public Objects::NetObjectCountImpl<ArrowHead2DNode<T>>
{
    VYX_NET_OBJECT_COUNT(ArrowHead2DNode);

public:
    ArrowHead2DNode();
    // Each may be null; a node without a format takes its effect's.
    ArrowHead2DNode(Objects::ArrowHead2D<T>* model, Devices::EffectInstance* effect,
                    Devices::AVertexFormat* format);
    ArrowHead2DNode(const ArrowHead2DNode& other);
    ArrowHead2DNode& operator=(const ArrowHead2DNode& other);

    VYX_CLASS_IDENTITY(ArrowHead2DNode,
                       sizeof(T) == sizeof(float) ? u"Vyx.Graphics.ArrowHead2DNode<float>"
                                                  : u"Vyx.Graphics.ArrowHead2DNode<double>",
                       ARenderNode)

    // The model's box placed by the world matrix and the locale; the empty
    // box without a model.
    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    // The model's start point, (0, 0, 0) without a model.
    vec3<double> GeometryOrigin() override;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator** it) override;

    // A new model; the world matrix moves by the change of start point, so
    // the geometry already placed keeps its world position.
    virtual void Model(Objects::ArrowHead2D<T>* model);
    virtual Objects::ArrowHead2D<T>* Model() { return mModel.Get(); }
    virtual void EffectInst(Devices::EffectInstance* effect);
    virtual Devices::EffectInstance* EffectInst() { return mEffect.Get(); }
    virtual void VertexFormat(Devices::AVertexFormat* format);
    virtual Devices::AVertexFormat* VertexFormat() { return mFormat.Get(); }

protected:
    ~ArrowHead2DNode() override;

private:
    // The format the items are built with (its two lowest bits), taken from
    // the node, else from its effect; a node with neither gets a
    // "Stock_Solid" instance of the device.
    Devices::AVertexFormat* BuildFormat(Devices::AVirtualDevice* device);
    void BuildItems(Devices::ADrawContext& dc);

    Objects::AutoPtr<Objects::ArrowHead2D<T>> mModel;
    Objects::AutoPtr<Devices::EffectInstance> mEffect;
    Objects::AutoPtr<Devices::AVertexFormat> mFormat;
};

extern template class ArrowHead2DNode<float>;
extern template class ArrowHead2DNode<double>;
} // namespace Graphics
} // namespace Vyx
