/*
 * Adds to the render-texture record a count of levels and a link for each level's texture. Both
 * directions let the render-texture base go first, then walk the levels by ascending index. On
 * loading, the base leaves the texture in ctx.mObject, and the linked textures are added to it
 * there.
 */
#include "serialization/textures/LODTextureSerializer.h"

#include <string>

#include "platform/devices/textures/LODTexture.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::LODTexture;

namespace
{
// Saving and loading share this spelling, so changing it would leave links in stored data unfound;
// level 2 is "SubTex::2".
WideString LevelKey(int i)
{
    const std::string key = "SubTex::" + std::to_string(i);
    return WideString(key.begin(), key.end());
}
} // namespace

Objects::IBaseInterface* LODTextureSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                   SerializationContext&)
{
    return new LODTexture();
}

ESerializerState LODTextureSerializer::Serialize(Objects::IBaseInterface* object,
                                                 SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = RenderTextureSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* texture = static_cast<LODTexture*>(object->GetInterface(LODTexture::InterfaceID()));
    if (!texture)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = ctx.mContainer;
    GeneralSerializer::SetProperty(c.get(), u"LODCount", texture->LODCount(), ctx);
    for (int i = 0; i < texture->LODCount(); ++i)
    {
        const ESerializerState s =
            GeneralSerializer::SerializeLink(c, LevelKey(i).c_str(), texture->TextureByIndex(i), ctx);
        // A level reported as already done has been stored before and does not stop the save.
        if (s == eSerializerFailure)
            return s;
    }
    return eSerializerSuccess;
}

ESerializerState LODTextureSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                   SerializationContext& ctx)
{
    const ESerializerState base = RenderTextureSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    Objects::IBaseInterface* object = ctx.mObject;
    auto* texture = static_cast<LODTexture*>(object->GetInterface(LODTexture::InterfaceID()));
    if (!texture)
        return eSerializerFailure;
    int count = 0;
    // Only a stream must have the count; a container without one goes on with 0 levels.
    if (GeneralSerializer::GetProperty(container.get(), u"LODCount", count, ctx) != eSerializerSuccess &&
        ctx.mReadStream)
        return eSerializerFailure;
    // Each level needs a child, so a container with 3 children refuses a count of 4. Other
    // children are counted too, which makes this an upper bound and not an exact match.
    if (count < 0 || (container && static_cast<size_t>(count) > container->childCount()))
        return GeneralSerializer::BadInput(ctx, "A texture counts more levels than it links.", u"LODCount");
    for (int i = 0; i < count; ++i)
    {
        // Loading a level changes the context, so it is put back before the next link is read.
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> c = container;
        Objects::IBaseInterface* loaded = nullptr;
        if (DeserializeLinkContainer(loaded, c, LevelKey(i).c_str(), ctx) == eSerializerFailure)
            return eSerializerFailure;
        // A link that yields no simple texture is passed over; only a level that AddLOD turns down
        // fails the load.
        auto* level = loaded ? static_cast<Devices::ASimpleTexture*>(
                                   loaded->GetInterface(Devices::ASimpleTexture::InterfaceID()))
                             : nullptr;
        if (level && !texture->AddLOD(level))
            return GeneralSerializer::BadInput(ctx, "A level of a texture cannot be added.",
                                               LevelKey(i).c_str());
    }
    ctx.mObject = object;
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
