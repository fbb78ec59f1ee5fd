/*
 * Stores a surface style as a view-type number and a link to its effect instance. Loading is
 * split: NewResourceInstance reads the view type while it makes the style, and DeSerialize
 * attaches the effect afterwards. That follows the order in which Serialize writes the two, which
 * matters on a host stream, where values are told apart by position.
 */
#include "serialization/styles/SurfaceStyleSerializer.h"

#include "platform/devices/effects/EffectInstance.h"
#include "primitives/surfaces/base/SurfaceStyle.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::SurfaceStyle;

Objects::UString* SurfaceStyleSerializer::GetDataStoreID(IDataDriver*)
{
    // Interned on the first call and reused afterwards; the driver has no say in the name.
    static Objects::UString* const id = Objects::Intern(u"surface_style");
    return id;
}

ESerializerState SurfaceStyleSerializer::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* style = static_cast<SurfaceStyle*>(object->GetInterface(SurfaceStyle::InterfaceID()));
    if (!style)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = ctx.mContainer;
    // The key is spelled as stored packages spell it.
    GeneralSerializer::SetProperty(c.get(), u"VIewType", static_cast<int>(style->ViewType()), ctx);
    return GeneralSerializer::SerializeLink(c, u"EffectInstance", style->EffectInst(), ctx);
}

Objects::IBaseInterface* SurfaceStyleSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                     SerializationContext& ctx)
{
    int viewType = 0;
    // A failed read refuses the style on a host stream, where what follows could no longer be
    // placed; from a container, loading goes on.
    if (GeneralSerializer::GetProperty(container.get(), u"VIewType", viewType, ctx) == eSerializerFailure &&
        ctx.mReadStream)
        return nullptr;
    auto* style = new SurfaceStyle();
    style->ViewType(static_cast<Graphics::EViewType>(viewType), true);
    return style;
}

ESerializerState SurfaceStyleSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                     SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    // Held locally so that the caller finds the style in ctx.mObject at the end, whatever loading
    // the link put there.
    Objects::IBaseInterface* object = ctx.mObject;
    auto* style = static_cast<SurfaceStyle*>(object->GetInterface(SurfaceStyle::InterfaceID()));
    if (!style)
        return eSerializerFailure;
    Objects::IBaseInterface* loaded = nullptr;
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> c = container;
        if (DeserializeLinkContainer(loaded, c, u"EffectInstance", ctx) == eSerializerFailure)
            return eSerializerFailure;
    }
    // A link that loads nothing, or loads something other than an effect instance, leaves the
    // style's effect as it was and does not fail the load.
    if (auto* effect = loaded ? static_cast<Devices::EffectInstance*>(
                                    loaded->GetInterface(Devices::EffectInstance::InterfaceID()))
                              : nullptr)
        style->EffectInst(effect);
    ctx.mObject = object;
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
