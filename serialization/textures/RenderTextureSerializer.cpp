/*
 * Saves and loads the values that device textures share, together with the link to their atlas.
 * Serialize writes them in a fixed order, and the key table in DeSerialize repeats it, since a
 * host stream is read by position. Loading reads into locals that start from the texture's present
 * values, checks them, loads the atlas and only then changes the texture, so a refused record has
 * altered none of these values. A named simple texture is entered in the texture cache last.
 */
#include "serialization/textures/RenderTextureSerializer.h"

#include <cmath>
#include <functional>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Atlas.h"
#include "platform/devices/textures/NonUniformAtlas.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/UniformAtlas.h"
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
    // The parent is passed by reference, so a local copy goes in and ctx.mTopContainer itself
    // cannot be reseated by the call.
    const ESerializerState base = Serializer::Serialize(object, top, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* texture = static_cast<ARenderTexture*>(object->GetInterface(ARenderTexture::InterfaceID()));
    if (!texture)
        return eSerializerFailure;
    // Holds the record while the atlas link is written, when the context may already point
    // elsewhere.
    SharedPtr<IContainer> record = ctx.mContainer;
    IContainer* c = record.get();
    // A texture without a name is stored with an empty one, which loading takes as unnamed. From
    // here to OriginalHeight the order is that of the table in DeSerialize; a value added to one
    // must go in the same place in the other.
    GeneralSerializer::SetProperty(c, u"Name", texture->Name() ? texture->Name()->Text() : u"", ctx);
    GeneralSerializer::SetProperty(c, u"ResizeMethod", static_cast<int>(texture->ResizeMethod()), ctx);
    GeneralSerializer::SetProperty(c, u"PhysicalScale", texture->PhysicalScale(), ctx);
    GeneralSerializer::SetProperty(c, u"HasAlpha", texture->HasAlpha(), ctx);
    GeneralSerializer::SetProperty(c, u"HasZeroAlpha", texture->HasZeroAlpha(), ctx);
    GeneralSerializer::SetProperty(c, u"HasTransparentAlpha", texture->HasTransparentAlpha(), ctx);
    // Stored the other way round from the texture's flag: NotCompressible true is written as
    // IsCompressible false, and DeSerialize turns it back.
    GeneralSerializer::SetProperty(c, u"IsCompressible", !texture->NotCompressible(), ctx);
    GeneralSerializer::SetProperty(c, u"LODValue", texture->LODNumber(), ctx);
    GeneralSerializer::SetProperty(c, u"TextureType", texture->Kind(), ctx);
    GeneralSerializer::SetProperty(c, u"OriginalWidth", texture->ContentWidth(), ctx);
    GeneralSerializer::SetProperty(c, u"OriginalHeight", texture->ContentHeight(), ctx);
    // The atlas link is named by the atlas's class; the context (the
    // texture's record among it) is the texture's again afterwards.
    SerializationContextStack guard(ctx);
    Devices::AAtlas* atlas = texture->Atlas();
    Objects::UString* atlasClass = atlas ? atlas->ClassName() : nullptr;
    // The call is made without an atlas too, under the key "Atlas", because DeSerialize asks for a
    // link in every case.
    return GeneralSerializer::SerializeLink(record, atlasClass ? atlasClass->Text() : u"Atlas", atlas, ctx);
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
    // Null when loading without a container; the missing-key allowance below then does not apply,
    // and a failed read fails the texture.
    IContainer* c = container.get();
    // A present value of the wrong type, and a value missing from a stream,
    // fail the texture; keys missing from a container keep the texture's.
    auto read = [&](ESerializerState s, const wchar* key)
    { return s == eSerializerSuccess || (!ctx.mReadStream && c && !c->property(key)); };
    WideString name;
    // Taken from the texture so that a key absent from a container writes back what was there. The
    // name alone starts empty, and an empty name leaves the texture's own name in place.
    int resize = static_cast<int>(texture->ResizeMethod());
    float scale = texture->PhysicalScale();
    bool alpha = texture->HasAlpha(), zeroAlpha = texture->HasZeroAlpha();
    bool transparent = texture->HasTransparentAlpha(), compressible = !texture->NotCompressible();
    int lod = texture->LODNumber(), kind = texture->Kind();
    int width = texture->ContentWidth(), height = texture->ContentHeight();
    // Pairs a read with its key, so that the loop below can stop at the first failure and name the
    // key in the error.
    struct Key
    {
        const wchar* key;
        std::function<ESerializerState()> get;
    };
    // The entries capture the locals by reference and do nothing until the loop calls them, top to
    // bottom. That makes the order of the rows the order in which a stream is consumed.
    const Key keys[] = {
        {u"Name", [&] { return GeneralSerializer::GetProperty(c, u"Name", name, ctx); }},
        {u"ResizeMethod", [&] { return GeneralSerializer::GetProperty(c, u"ResizeMethod", resize, ctx); }},
        {u"PhysicalScale", [&] { return GeneralSerializer::GetProperty(c, u"PhysicalScale", scale, ctx); }},
        {u"HasAlpha", [&] { return GeneralSerializer::GetProperty(c, u"HasAlpha", alpha, ctx); }},
        {u"HasZeroAlpha", [&] { return GeneralSerializer::GetProperty(c, u"HasZeroAlpha", zeroAlpha, ctx); }},
        {u"HasTransparentAlpha",
         [&] { return GeneralSerializer::GetProperty(c, u"HasTransparentAlpha", transparent, ctx); }},
        {u"IsCompressible", [&] { return GeneralSerializer::GetProperty(c, u"IsCompressible", compressible, ctx); }},
        {u"LODValue", [&] { return GeneralSerializer::GetProperty(c, u"LODValue", lod, ctx); }},
        {u"TextureType", [&] { return GeneralSerializer::GetProperty(c, u"TextureType", kind, ctx); }},
        {u"OriginalWidth", [&] { return GeneralSerializer::GetProperty(c, u"OriginalWidth", width, ctx); }},
        {u"OriginalHeight", [&] { return GeneralSerializer::GetProperty(c, u"OriginalHeight", height, ctx); }},
    };
    for (const Key& k : keys)
        if (!read(k.get(), k.key))
            return GeneralSerializer::BadInput(ctx, "A texture's value cannot be read.", k.key);
    // Checked while still an int, so that the cast to the enumeration further down sees a known
    // method.
    if (!ARenderTexture::IsResizeMethod(resize))
        return GeneralSerializer::BadInput(ctx, "A texture names a resize method there is none of.",
                                           u"ResizeMethod");
    // A NaN compares false with everything and would slip past the second test alone; the first
    // one catches it, and the infinities with it.
    if (!std::isfinite(scale) || scale <= 0.0f)
        return GeneralSerializer::BadInput(ctx, "A texture's physical scale is not a positive number.",
                                           u"PhysicalScale");
    // The range includes both ends: -1, 0 and 31 pass, -2 and 32 are refused.
    if (lod < -1 || lod > kMaxStoredLOD)
        return GeneralSerializer::BadInput(ctx, "A texture's level of detail is out of range.", u"LODValue");
    // A side of 0 is accepted, and so is 16384 itself; the height follows the same rule.
    if (width < 0 || width > kMaxStoredSide)
        return GeneralSerializer::BadInput(ctx, "A texture's original width is out of range.", u"OriginalWidth");
    if (height < 0 || height > kMaxStoredSide)
        return GeneralSerializer::BadInput(ctx, "A texture's original height is out of range.",
                                           u"OriginalHeight");

    // The atlas link: named by the uniform or the non-uniform atlas's class.
    Objects::IBaseInterface* linked = nullptr;
    {
        SharedPtr<IContainer> parent = container;
        SharedPtr<IContainer> link;
        if (parent)
        {
            // The uniform atlas's name is tried first. A record with neither name leaves the link
            // null, which is not an error in itself.
            link = parent->find(Devices::UniformAtlas::InterfaceID()->Text());
            if (!link)
                link = parent->find(Devices::NonUniformAtlas::InterfaceID()->Text());
        }
        // Called with a null parent and link when there is no container, so that on a stream the
        // link written after the values is still consumed.
        if (GeneralSerializer::DeserializeLinkContainer(linked, parent, link, ctx) == eSerializerFailure)
            return eSerializerFailure;
    }
    auto* atlas = linked ? static_cast<Devices::AAtlas*>(linked->GetInterface(Devices::AAtlas::InterfaceID()))
                         : nullptr;
    // Separates a link to the wrong kind of object, which is refused, from no link at all, which
    // is allowed.
    if (linked && !atlas)
        return GeneralSerializer::BadInput(ctx, "A texture's atlas link names no atlas.", u"Atlas");

    // The checks are over: no return below reports a failure, so the texture takes either all of
    // these values or none of them.
    texture->ResizeMethod(static_cast<Devices::EResizeMethod>(resize));
    texture->PhysicalScale(scale);
    texture->HasAlpha(alpha);
    texture->HasZeroAlpha(zeroAlpha);
    texture->HasTransparentAlpha(transparent);
    texture->NotCompressible(!compressible);
    texture->LODNumber(lod);
    texture->Kind(kind);
    texture->ContentSize(width, height);
    if (atlas)
        texture->Atlas(atlas);
    if (!name.empty())
    {
        // A named texture is found by its name in the device's cache again.
        texture->Name(Objects::Intern(name));
        Devices::ADrawContext* dc = ctx.mDriver ? ctx.mDriver->DrawContext() : nullptr;
        Devices::AVirtualDevice* device = dc ? dc->VirtualDevice() : nullptr;
        // The device's own caches are preferred; the system-wide ones serve when the driver leads
        // to no device.
        Devices::DevCacheManager* caches = device ? &device->Caches() : Devices::Sys::Caches();
        auto* simple = static_cast<Devices::ASimpleTexture*>(
            texture->GetInterface(Devices::ASimpleTexture::InterfaceID()));
        // A texture without the simple-texture interface keeps its name but gets no cache entry
        // here.
        if (caches && simple)
            caches->Textures().Add(texture->Name(), simple);
    }
    // Loading the atlas may have left another object in the context; the caller expects the
    // texture.
    ctx.mObject = object;
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
