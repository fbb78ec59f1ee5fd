#pragma once

#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "platform/objects/geometry/images/Image.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/nodes/PlacedNode.h"

namespace Vyx
{
namespace Devices
{
class AIndexBuffer;
class ARenderTexture;
class AVertexBuffer;
class EffectInstance;
class IRenderItem;
} // namespace Devices
namespace Graphics
{
// A picture of the foundation's Image<T>: its surface (a bounded plane with
// texture coordinates, any other surface with positions only) or its filled
// closed curve, textured from the image attribute (a texture name, or pixel
// data made into a texture, shared under the cache name when there is one).
// It keeps one render item of its own, realized again after a new model or
// effect.
template <class T>
class VYX_GRAPHICS_API ImageNode2 : public PlacedNode<ARenderNode>,
                                    public Objects::NetObjectCountImpl<ImageNode2<T>>
{
    VYX_NET_OBJECT_COUNT(ImageNode2);

public:
    ImageNode2();
    explicit ImageNode2(Objects::Image<T>* model);
    ImageNode2(const ImageNode2& other);
    ImageNode2& operator=(const ImageNode2& other);

    VYX_CLASS_IDENTITY(ImageNode2, sizeof(T) == sizeof(float) ? u"ImageNode2<float>" : u"ImageNode2<double>",
                       ARenderNode)

    // The model's box placed by the world matrix and the locale; the empty
    // box without a model.
    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    // The centre of the model's box, (0, 0, 0) without a model.
    vec3<double> GeometryOrigin() override;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator** it) override;

    // A new model; the world matrix moves by the change of origin.
    virtual void Model(Objects::Image<T>* model);
    virtual Objects::Image<T>* Model() { return mModel.Get(); }
    // A new effect, or draw-order flag, is drawn from the next realization.
    void EffectInst(Devices::EffectInstance* effect);
    Devices::EffectInstance* EffectInst() { return mEffect.Get(); }
    void UseDrawOrderZ(bool on);
    bool UseDrawOrderZ() const { return mUseDrawOrderZ; }

    // The node's render item.
    Devices::IRenderItem* Item();

protected:
    ~ImageNode2() override;

private:
    void NewItem();
    void ApplyTexture(Devices::AVirtualDevice* device);
    // The geometry of the surface or the filled curve; false for none.
    bool BuildGeometry(Devices::AVirtualDevice* device, Objects::AutoPtr<Devices::AVertexBuffer>& vb,
                       Objects::AutoPtr<Devices::AIndexBuffer>& ib);

    Objects::AutoPtr<Objects::Image<T>> mModel;
    Objects::AutoPtr<Devices::EffectInstance> mEffect;
    bool mUseDrawOrderZ = false;
};

extern template class ImageNode2<float>;
extern template class ImageNode2<double>;
} // namespace Graphics
} // namespace Vyx
