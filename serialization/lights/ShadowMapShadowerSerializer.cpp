/*
 * Adds the shadow map link and the 16-float transform to what AShadowerSerializer stores. In both
 * directions the shadow shader of the base comes first, then the map, then the transform, and a
 * host stream relies on that order. From a container the map and the transform may be absent, and
 * the shadower then keeps what it had.
 */
#include "serialization/lights/ShadowMapShadowerSerializer.h"

#include "platform/devices/schemes/ShadowMapShadower.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::ShadowMapShadower;
using Devices::TextureInstance;

Objects::IBaseInterface* ShadowMapShadowerSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                          SerializationContext&)
{
    return new ShadowMapShadower();
}

ESerializerState ShadowMapShadowerSerializer::Serialize(Objects::IBaseInterface* object,
                                                        SharedPtr<IContainer>& parent,
                                                        SerializationContext& ctx)
{
    const ESerializerState base = AShadowerSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* shadower = static_cast<ShadowMapShadower*>(object->GetInterface(ShadowMapShadower::InterfaceID()));
    if (!shadower)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = ctx.mContainer;
    // Any state other than success ends the writing here, so no transform is written after a map
    // link that did not succeed.
    const ESerializerState link =
        GeneralSerializer::SerializeLink(c, u"ShadowMap", shadower->ShadowMap(), ctx);
    if (link != eSerializerSuccess)
        return link;
    return GeneralSerializer::SetProperty(c.get(), u"ShadowMapTransform",
                                          shadower->ShadowMapTransform().Data(), 16, ctx);
}

ESerializerState ShadowMapShadowerSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                          SerializationContext& ctx)
{
    const ESerializerState base = AShadowerSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    // The object is kept now because loading the map goes through the same ctx; it is put back
    // into mObject at the end for the caller.
    Objects::IBaseInterface* object = ctx.mObject;
    auto* shadower = static_cast<ShadowMapShadower*>(object->GetInterface(ShadowMapShadower::InterfaceID()));
    if (!shadower)
        return eSerializerFailure;
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> c = container;
        Objects::IBaseInterface* loaded = nullptr;
        if (DeserializeLinkContainer(loaded, c, u"ShadowMap", ctx) == eSerializerFailure)
            return eSerializerFailure;
        // A link that yields nothing, or something other than a texture instance, leaves the
        // current shadow map in place. Only a failure state from the link refuses the shadower.
        if (auto* map =
                loaded ? static_cast<TextureInstance*>(loaded->GetInterface(TextureInstance::InterfaceID()))
                       : nullptr)
            shadower->ShadowMap(map);
    }
    // The transform is read into a local array and copied only after a successful read, so the
    // shadower never holds a half-read matrix. If the read fails, a container load keeps the
    // existing transform, while a host stream load fails because later data could no longer be
    // found at its place.
    float transform[16];
    if (GeneralSerializer::GetProperty(container.get(), u"ShadowMapTransform", transform, 16, ctx) ==
        eSerializerSuccess)
        std::copy(transform, transform + 16, shadower->ShadowMapTransform().Data());
    else if (ctx.mReadStream)
        return eSerializerFailure;
    ctx.mObject = object;
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
