#include "serialization/resources/EffectSerializers.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/resources/ParameterSerializers.h"

namespace Vyx
{
namespace Serialization
{
using namespace Devices;

namespace
{
DevCacheManager* CachesOf(SerializationContext& ctx)
{
    ADrawContext* dc = ctx.mDriver ? ctx.mDriver->DrawContext() : nullptr;
    AVirtualDevice* device = dc ? dc->VirtualDevice() : nullptr;
    return device ? &device->Caches() : Sys::Caches();
}
} // namespace

Objects::UString* EffectInstanceSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"effectinstance");
    return id;
}

ESerializerState EffectInstanceSerializer::Serialize(Objects::IBaseInterface* object,
                                                     SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = ctx.mContainer;
    auto* instance = static_cast<EffectInstance*>(object->GetInterface(EffectInstance::InterfaceID()));
    ARenderEffect* effect = instance ? instance->Effect() : nullptr;
    if (!effect || !effect->Name())
    {
        if (ctx.mDriver)
            ctx.mDriver->SaveError("An effect instance whose effect has no name cannot be saved.",
                                   u"effectinstance");
        return eSerializerFailure;
    }
    GeneralSerializer::SetProperty(c.get(), u"Name", effect->Name()->Text(), ctx);
    return ParameterValuesSerializer::Instance().Serialize(*this, instance->Parameters(), c, ctx);
}

Objects::IBaseInterface* EffectInstanceSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                       SerializationContext& ctx)
{
    WideString name;
    if (GeneralSerializer::GetProperty(container.get(), u"Name", name, ctx) != eSerializerSuccess)
        return nullptr;
    if (name.size() > kMaxEffectName)
    {
        GeneralSerializer::BadInput(ctx, "An effect name is longer than any effect's.", u"Name");
        return nullptr;
    }
    DevCacheManager* caches = CachesOf(ctx);
    ARenderEffect* effect = caches ? caches->Effects().Acquire(Objects::Intern(name)) : nullptr;
    if (!effect)
    {
        GeneralSerializer::BadInput(ctx, "An effect instance names an effect the device does not know.",
                                    name.c_str());
        return nullptr;
    }
    return effect->NewInstance();
}

ESerializerState EffectInstanceSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                       SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    Objects::IBaseInterface* const valuesRead = mValuesRead;
    mValuesRead = nullptr;
    if (base != eSerializerSuccess)
        return base;
    Objects::IBaseInterface* object = ctx.mObject;
    auto* instance =
        object ? static_cast<EffectInstance*>(object->GetInterface(EffectInstance::InterfaceID())) : nullptr;
    if (!instance)
        return eSerializerFailure;
    ESerializerState s = eSerializerSuccess;
    if (object != valuesRead)
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> c = container;
        s = ParameterValuesSerializer::Instance().DeSerialize(*this, instance->Parameters(), c, ctx);
    }
    ctx.mObject = object;
    return s == eSerializerFailure && (ctx.mReadStream || ctx.mDriver->InputErrorCount())
               ? eSerializerFailure
               : eSerializerSuccess;
}

Objects::UString* SamplerStateSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"raster");
    return id;
}

ESerializerState SamplerStateSerializer::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* sampler = static_cast<ASamplerState*>(object->GetInterface(ASamplerState::InterfaceID()));
    if (!sampler)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    GeneralSerializer::SetProperty(c, u"Name", sampler->Name() ? sampler->Name()->Text() : u"", ctx);
    GeneralSerializer::SetProperty(c, u"AddressU", static_cast<int>(sampler->AddressU()), ctx);
    GeneralSerializer::SetProperty(c, u"AddressV", static_cast<int>(sampler->AddressV()), ctx);
    GeneralSerializer::SetProperty(c, u"AddressW", static_cast<int>(sampler->AddressW()), ctx);
    GeneralSerializer::SetProperty(c, u"LinearizeSRGB", sampler->SRGB(), ctx);
    GeneralSerializer::SetProperty(c, u"MultiSampled", sampler->Multisampled(), ctx);
    GeneralSerializer::SetProperty(c, u"Filters", static_cast<int>(sampler->Filter()), ctx);
    return eSerializerSuccess;
}

Objects::IBaseInterface* SamplerStateSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                     SerializationContext& ctx)
{
    IContainer* c = container.get();
    WideString name;
    if (GeneralSerializer::GetProperty(c, u"Name", name, ctx) == eSerializerFailure && ctx.mReadStream)
        return nullptr;
    int address[3] = {eAddressClamp, eAddressClamp, eAddressClamp};
    GeneralSerializer::GetProperty(c, u"AddressU", address[0], ctx);
    GeneralSerializer::GetProperty(c, u"AddressV", address[1], ctx);
    GeneralSerializer::GetProperty(c, u"AddressW", address[2], ctx);
    bool srgb = false, multisampled = false;
    GeneralSerializer::GetProperty(c, ctx.mRevisionID < 3 ? u"GammaCorrect" : u"LinearizeSRGB", srgb, ctx);
    if (ctx.mRevisionID >= 4)
        GeneralSerializer::GetProperty(c, u"MultiSampled", multisampled, ctx);
    int filter = eFilterLinear;
    GeneralSerializer::GetProperty(c, u"Filters", filter, ctx);
    for (int a : address)
        if (a != eAddressWrap && a != eAddressMirror && a != eAddressClamp)
        {
            GeneralSerializer::BadInput(ctx, "A sampler state has an unknown address mode.", u"AddressU");
            return nullptr;
        }
    if (filter != eFilterLinear && filter != eFilterPoint && filter != eFilterTextLinear)
    {
        GeneralSerializer::BadInput(ctx, "A sampler state has an unknown filter.", u"Filters");
        return nullptr;
    }
    DevCacheManager* caches = CachesOf(ctx);
    if (!caches)
        return nullptr;
    if (!name.empty())
        if (ASamplerState* cached = caches->SamplerStates().Acquire(Objects::Intern(name)))
            return cached;
    ASamplerState made(static_cast<ETextureFilter>(filter), static_cast<ETextureAddress>(address[0]));
    made.Address(static_cast<ETextureAddress>(address[0]), static_cast<ETextureAddress>(address[1]),
                 static_cast<ETextureAddress>(address[2]));
    made.SRGB(srgb);
    made.Multisampled(multisampled);
    if (!name.empty())
        made.Name(Objects::Intern(name));
    return caches->SamplerStates().Acquire(&made);
}

} // namespace Serialization
} // namespace Vyx
