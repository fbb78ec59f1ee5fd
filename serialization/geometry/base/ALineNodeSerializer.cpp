/*
 * Saves and loads what curve nodes have in common, on top of the render-node part. Both directions
 * run the base class first, then handle the curve model's two values, then the link to the effect
 * instance; a host stream is read in sequence, so that order has to stay the same on both sides.
 */
#include "serialization/geometry/base/ALineNodeSerializer.h"

#include "platform/devices/effects/EffectInstance.h"
#include "primitives/curves/ALineNode.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::ALineNode;
using Objects::Curve;

template <class T>
ESerializerState ALineNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = RenderNodeSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<ALineNode<T>*>(object->GetInterface(ALineNode<T>::InterfaceID()));
    Curve<T>* curve = node ? node->CurveModel() : nullptr;
    if (!curve)
        return eSerializerFailure;
    // A copy of the pointer keeps this node's record at hand, whatever ctx.mContainer refers to
    // once the link is being written.
    SharedPtr<IContainer> c = ctx.mContainer;
    SerializationContextStack guard(ctx);
    GeneralSerializer::SetProperty(c.get(), u"Sampling", curve->SamplingCount(), ctx);
    const vec2<T> interval = curve->Interval().LowerUpper();
    GeneralSerializer::SetProperty(c.get(), u"Interval", &interval, ctx);
    return GeneralSerializer::SerializeLink(c, u"EffectInstance", node->EffectInst(), ctx);
}

template <class T>
ESerializerState ALineNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                     SerializationContext& ctx)
{
    const ESerializerState base = RenderNodeSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    // The node is fetched before the link is loaded, so the effect goes to this node whatever
    // ctx.mObject holds by then.
    auto* node = ctx.mObject
                     ? static_cast<ALineNode<T>*>(ctx.mObject->GetInterface(ALineNode<T>::InterfaceID()))
                     : nullptr;
    Curve<T>* curve = node ? node->CurveModel() : nullptr;
    if (!curve)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    IContainer* c = container.get();
    // Without a stored "Sampling" the curve is given 0, whereas a missing "Interval" leaves the
    // curve's present bounds. Both are read before either is applied, so a bad value changes
    // neither.
    int sampling = 0;
    vec2<T> interval = curve->Interval().LowerUpper();
    if (!GeometryValues::Read(c, u"Sampling", sampling, ctx) ||
        !GeometryValues::ReadVector(c, u"Interval", interval, ctx))
        return eSerializerFailure;
    curve->SamplingCount(sampling);
    curve->Interval().LowerUpper(interval);
    Objects::IBaseInterface* loaded = nullptr;
    if (DeserializeLinkContainer(loaded, container, u"EffectInstance", ctx) != eSerializerSuccess)
        return eSerializerFailure;
    // A link that succeeds without giving an effect instance leaves the node's present effect in
    // place.
    if (auto* effect = loaded ? static_cast<Devices::EffectInstance*>(
                                    loaded->GetInterface(Devices::EffectInstance::InterfaceID()))
                              : nullptr)
        node->EffectInst(effect);
    return eSerializerSuccess;
}

// The member bodies are in this file and the header declares these two forms extern, so other
// units link against the instantiations made here.
template class ALineNodeSerializer<float>;
template class ALineNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
