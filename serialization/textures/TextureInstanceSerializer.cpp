#include "serialization/textures/TextureInstanceSerializer.h"

#include "platform/devices/states/SamplerState.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::TextureInstance;

Objects::UString* TextureInstanceSerializer::GetDataStoreID(IDataDriver* driver)
{
    return driver ? driver->GetUString(u"textureinstance") : Objects::Intern(u"textureinstance");
}

Objects::IBaseInterface* TextureInstanceSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                        SerializationContext&)
{
    return new TextureInstance();
}

ESerializerState TextureInstanceSerializer::Serialize(Objects::IBaseInterface* object,
                                                      SharedPtr<IContainer>& parent,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* instance = static_cast<TextureInstance*>(object->GetInterface(TextureInstance::InterfaceID()));
    if (!instance)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = ctx.mContainer;
    GeneralSerializer::SetProperty(c.get(), u"ArrayIndex", instance->ArrayIndex(), ctx);
    GeneralSerializer::SetProperty(c.get(), u"ShaderType", instance->ShaderType(), ctx);
    GeneralSerializer::SetProperty(c.get(), u"Transform", instance->Matrix().Data(), 16, ctx);
    const ESerializerState texture =
        GeneralSerializer::SerializeLink(c, u"RenderTexture", instance->TheTexture(), ctx);
    if (texture == eSerializerFailure)
        return texture;
    return GeneralSerializer::SerializeLink(c, u"SamplerState", instance->SamplerState(), ctx);
}

ESerializerState TextureInstanceSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                        SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    Objects::IBaseInterface* object = ctx.mObject;
    auto* instance = static_cast<TextureInstance*>(object->GetInterface(TextureInstance::InterfaceID()));
    if (!instance)
        return eSerializerFailure;
    IContainer* c = container.get();
    int arrayIndex = instance->ArrayIndex(), shaderType = instance->ShaderType();
    float transform[16];
    std::copy(instance->Matrix().Data(), instance->Matrix().Data() + 16, transform);
    if (GeneralSerializer::GetProperty(c, u"ArrayIndex", arrayIndex, ctx) == eSerializerFailure &&
        ctx.mReadStream)
        return eSerializerFailure;
    if (GeneralSerializer::GetProperty(c, u"ShaderType", shaderType, ctx) == eSerializerFailure &&
        ctx.mReadStream)
        return eSerializerFailure;
    if (GeneralSerializer::GetProperty(c, u"Transform", transform, 16, ctx) == eSerializerFailure &&
        ctx.mReadStream)
        return eSerializerFailure;
    instance->ArrayIndex(arrayIndex);
    instance->ShaderType(shaderType);
    instance->Matrix(Objects::ADevMatrix(transform));
    instance->UseMatrix(true);
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> link = container;
        Objects::IBaseInterface* loaded = nullptr;
        if (DeserializeLinkContainer(loaded, link, u"RenderTexture", ctx) == eSerializerFailure)
            return eSerializerFailure;
        if (auto* texture = loaded ? static_cast<Devices::ARenderTexture*>(
                                         loaded->GetInterface(Devices::ARenderTexture::InterfaceID()))
                                   : nullptr)
            instance->TheTexture(texture);
        loaded = nullptr;
        if (DeserializeLinkContainer(loaded, link, u"SamplerState", ctx) == eSerializerFailure)
            return eSerializerFailure;
        if (auto* sampler = loaded ? static_cast<Devices::ASamplerState*>(
                                         loaded->GetInterface(Devices::ASamplerState::InterfaceID()))
                                   : nullptr)
            instance->SamplerState(sampler);
    }
    ctx.mObject = object;
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
