#include "serialization/textures/RenderTextureSerializer.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureCache.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::ARenderTexture;

Objects::UString* RenderTextureSerializer::GetDataStoreID(IDataDriver* driver)
{
    return driver ? driver->GetUString(u"raster") : Objects::Intern(u"raster");
}

ESerializerState RenderTextureSerializer::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>&,
                                                    SerializationContext& ctx)
{
    // Every texture is written at the top of its store, whoever links it.
    SharedPtr<IContainer> top = ctx.mTopContainer;
    const ESerializerState base = Serializer::Serialize(object, top, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* texture = static_cast<ARenderTexture*>(object->GetInterface(ARenderTexture::InterfaceID()));
    if (!texture)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    GeneralSerializer::SetProperty(c, u"Name", texture->Name() ? texture->Name()->Text() : u"", ctx);
    GeneralSerializer::SetProperty(c, u"HasTransparentAlpha", texture->HasTransparentAlpha(), ctx);
    GeneralSerializer::SetProperty(c, u"LODValue", texture->LODNumber(), ctx);
    GeneralSerializer::SetProperty(c, u"TextureType", texture->Kind(), ctx);
    GeneralSerializer::SetProperty(c, u"OriginalWidth", texture->ContentWidth(), ctx);
    GeneralSerializer::SetProperty(c, u"OriginalHeight", texture->ContentHeight(), ctx);
    // The device's textures carry no atlas.
    return GeneralSerializer::SetProperty(c, u"ObjectSaved", false, ctx);
}

ESerializerState RenderTextureSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    Objects::IBaseInterface* object = ctx.mObject;
    auto* texture = static_cast<ARenderTexture*>(object->GetInterface(ARenderTexture::InterfaceID()));
    if (!texture)
        return eSerializerFailure;
    IContainer* c = container.get();
    WideString name;
    bool transparent = texture->HasTransparentAlpha(), saved = false;
    int lod = texture->LODNumber(), kind = texture->Kind();
    int width = texture->ContentWidth(), height = texture->ContentHeight();
    const ESerializerState reads[] = {
        GeneralSerializer::GetProperty(c, u"Name", name, ctx),
        GeneralSerializer::GetProperty(c, u"HasTransparentAlpha", transparent, ctx),
        GeneralSerializer::GetProperty(c, u"LODValue", lod, ctx),
        GeneralSerializer::GetProperty(c, u"TextureType", kind, ctx),
        GeneralSerializer::GetProperty(c, u"OriginalWidth", width, ctx),
        GeneralSerializer::GetProperty(c, u"OriginalHeight", height, ctx),
        GeneralSerializer::GetProperty(c, u"ObjectSaved", saved, ctx),
    };
    if (ctx.mReadStream)
        for (ESerializerState r : reads)
            if (r != eSerializerSuccess)
                return eSerializerFailure;
    texture->HasTransparentAlpha(transparent);
    texture->LODNumber(lod);
    texture->Kind(kind);
    texture->ContentSize(width, height);
    if (!name.empty())
    {
        // A named texture is found by its name in the device's cache again.
        texture->Name(Objects::Intern(name));
        Devices::ADrawContext* dc = ctx.mDriver ? ctx.mDriver->DrawContext() : nullptr;
        Devices::AVirtualDevice* device = dc ? dc->VirtualDevice() : nullptr;
        Devices::DevCacheManager* caches = device ? &device->Caches() : Devices::Sys::Caches();
        auto* simple = static_cast<Devices::ASimpleTexture*>(
            texture->GetInterface(Devices::ASimpleTexture::InterfaceID()));
        if (caches && simple)
            caches->Textures().Add(texture->Name(), simple);
    }
    ctx.mObject = object;
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
