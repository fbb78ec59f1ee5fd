/*
 * Stores a shadower's shadow shader as a link after the data the fragment instance base writes,
 * and attaches it again on loading. Both directions run the base step first, return its result
 * unless it is success, and then ask the object for its AShadower interface.
 * ShadowMapShadowerSerializer calls both methods as its own first step and continues with the same
 * ctx.
 */
#include "serialization/lights/AShadowerSerializer.h"

#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/schemes/Shadower.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AShadower;

ESerializerState AShadowerSerializer::Serialize(Objects::IBaseInterface* object,
                                                SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = AFragmentInstanceSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* shadower = static_cast<AShadower*>(object->GetInterface(AShadower::InterfaceID()));
    if (!shadower)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = ctx.mContainer;
    return GeneralSerializer::SerializeLink(c, u"CreateShadowShader", shadower->CreateShadowShader(), ctx);
}

ESerializerState AShadowerSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = AFragmentInstanceSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    Objects::IBaseInterface* object = ctx.mObject;
    auto* shadower = static_cast<AShadower*>(object->GetInterface(AShadower::InterfaceID()));
    if (!shadower)
        return eSerializerFailure;
    Devices::AFragment* shader = nullptr;
    ESerializerState s;
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> c = container;
        s = LoadFragment(*this, u"CreateShadowShader", c, shader, ctx);
    }
    // The shader was loaded through the same ctx, so mObject is set to the shadower again.
    // ShadowMapShadowerSerializer::DeSerialize takes its object from there right after this method
    // returns.
    ctx.mObject = object;
    // Without a shader the shadower is left as it was, and the result of loading the link becomes
    // the result of the whole step.
    if (!shader)
        return s;
    auto* shade =
        static_cast<Devices::ShadeFragment*>(shader->GetInterface(Devices::ShadeFragment::InterfaceID()));
    if (!shade)
        return GeneralSerializer::BadInput(ctx, "A shadower's shadow shader is not a shade fragment.",
                                           u"CreateShadowShader");
    shadower->CreateShadowShader(shade);
    return s;
}

} // namespace Serialization
} // namespace Vyx
