/*
 * Saves and loads what surface nodes have in common: the surface model's four values, then links
 * to the effect instance and the surface style. Both directions run the render-node base first and
 * stop if it fails, then need a node that has a surface model. The values come before the links,
 * and the effect before the style, in both methods; that order has to stay the same on both sides.
 */
#include "serialization/geometry/base/SurfaceNodeSerializer.h"

#include "platform/devices/effects/EffectInstance.h"
#include "primitives/surfaces/base/ASurfaceNode.h"
#include "serialization/geometry/base/SurfaceValues.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::ASurfaceNode;

template <class T>
ESerializerState SurfaceNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                     SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = RenderNodeSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<ASurfaceNode<T>*>(object->GetInterface(ASurfaceNode<T>::InterfaceID()));
    Objects::Surface<T>* surface = node ? node->SurfaceModel() : nullptr;
    if (!surface)
        return eSerializerFailure;
    // This copy of the shared pointer is taken before the guard and the links. Values and links
    // therefore go into this node's own record, even if ctx.mContainer is changed while a linked
    // object is written.
    SharedPtr<IContainer> c = ctx.mContainer;
    SerializationContextStack guard(ctx);
    GeometryValues::WriteSurface(c.get(), *surface, ctx);
    const ESerializerState effect =
        GeneralSerializer::SerializeLink(c, u"EffectInstance", node->EffectInst(), ctx);
    if (effect != eSerializerSuccess)
        return effect;
    return GeneralSerializer::SerializeLink(c, u"SurfaceStyle", node->SurfaceStyles(), ctx);
}

template <class T>
ESerializerState SurfaceNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                       SerializationContext& ctx)
{
    const ESerializerState base = RenderNodeSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node =
        ctx.mObject ? static_cast<ASurfaceNode<T>*>(ctx.mObject->GetInterface(ASurfaceNode<T>::InterfaceID()))
                    : nullptr;
    Objects::Surface<T>* surface = node ? node->SurfaceModel() : nullptr;
    if (!surface)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    if (!GeometryValues::ReadSurface(container.get(), *surface, ctx))
        return eSerializerFailure;
    Objects::IBaseInterface* loaded = nullptr;
    if (DeserializeLinkContainer(loaded, container, u"EffectInstance", ctx) != eSerializerSuccess)
        return eSerializerFailure;
    // If no object was loaded, or it is not an effect instance, the node keeps the effect it has
    // and loading goes on.
    if (auto* effect = loaded ? static_cast<Devices::EffectInstance*>(
                                    loaded->GetInterface(Devices::EffectInstance::InterfaceID()))
                              : nullptr)
        node->EffectInst(effect);
    // Cleared so that the effect from the first link cannot be taken for the result of the second.
    loaded = nullptr;
    if (DeserializeLinkContainer(loaded, container, u"SurfaceStyle", ctx) != eSerializerSuccess)
        return eSerializerFailure;
    if (auto* style = loaded ? static_cast<Graphics::SurfaceStyle*>(
                                   loaded->GetInterface(ASurfaceNode<T>::SurfaceStyleID()))
                             : nullptr)
        node->SurfaceStyles(style);
    return eSerializerSuccess;
}

// The member bodies are in this source file, so the class can be linked for these two precisions;
// another one needs its own line here.
template class SurfaceNodeSerializer<float>;
template class SurfaceNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
