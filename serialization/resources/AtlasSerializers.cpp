/*
 * Writes an atlas with its size, guard band, base raster, clear color and charts, and rebuilds it
 * from a container or a host stream. Values on a stream are found by position and not by key, so
 * DeSerialize must read them in exactly the order in which Serialize writes them. The two concrete
 * serializers differ only in the empty atlas they create, which is then filled with the stored
 * values.
 */
#include "serialization/resources/AtlasSerializers.h"

#include "platform/devices/textures/NonUniformAtlas.h"
#include "platform/devices/textures/UniformAtlas.h"
#include "platform/storage/StorageInterfaces.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AAtlas;
using Devices::UniformAtlas;

namespace
{
// The fewest bytes a chart takes on a host stream: origin, size, user id and
// the length of its name.
constexpr uint64_t kStreamChartBytes = 4 * 4 + 4 + 4;

// A uniform atlas is stored by its uniform size, other atlases by their whole size. ApplySize
// makes the same choice, and the two must agree or a stored size would be applied as the other
// kind.
vec2<int> StoredSize(AAtlas& atlas)
{
    if (auto* uniform = static_cast<UniformAtlas*>(atlas.GetInterface(UniformAtlas::InterfaceID())))
        return uniform->UniformSize();
    return atlas.Size();
}

void ApplySize(AAtlas& atlas, const vec2<int>& size)
{
    if (auto* uniform = static_cast<UniformAtlas*>(atlas.GetInterface(UniformAtlas::InterfaceID())))
        uniform->UniformSize(size);
    else
        atlas.Size(size);
}
} // namespace

// Works without a driver too, in which case the name is interned directly.
Objects::UString* AtlasSerializer::GetDataStoreID(IDataDriver* driver)
{
    return driver ? driver->GetUString(u"raster") : Objects::Intern(u"raster");
}

ESerializerState AtlasSerializer::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                            SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* atlas = static_cast<AAtlas*>(object->GetInterface(AAtlas::InterfaceID()));
    if (!atlas)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    // The container is null when the atlas goes to a host stream, so the code below passes c.get()
    // on without a test and checks c only where it creates children.
    SharedPtr<IContainer> c = ctx.mContainer;
    const vec2<int> size = StoredSize(*atlas);
    GeneralSerializer::SetProperty(c.get(), u"size", &size.x, 2, ctx);
    GeneralSerializer::SetProperty(c.get(), u"GuardBand", atlas->GuardBand(), ctx);
    if (GeneralSerializer::SerializeLink(c, u"BaseRaster", atlas->BaseRaster(), ctx) != eSerializerSuccess)
        return eSerializerFailure;
    GeneralSerializer::SetProperty(c.get(), u"ClearColor", &atlas->ClearColor(), ctx);

    SharedPtr<IContainer> charts =
        c ? c->create(IContainer::eGROUP, u"Charts", static_cast<const ISchema*>(nullptr)) : nullptr;
    // A null group is a failure only if there is a container to hold it; on a stream it is the
    // normal case.
    if (c && !charts)
        return eSerializerFailure;
    GeneralSerializer::SetProperty(charts.get(), u"ChartCount", atlas->ChartCount(), ctx);
    for (int i = 0; i < atlas->ChartCount(); ++i)
    {
        const Devices::Chart& chart = (*atlas)[i];
        SharedPtr<IContainer> entry;
        if (charts)
        {
            // Entries are named by their index, "0", "1" and so on, and DeSerialize looks them up
            // by these names.
            entry = charts->create(IContainer::eNODE, GeneralSerializer::Numbered("%d", i),
                                   static_cast<const ISchema*>(nullptr));
            if (!entry)
                return eSerializerFailure;
        }
        GeneralSerializer::SetProperty(entry.get(), u"origin", &chart.origin.x, 2, ctx);
        GeneralSerializer::SetProperty(entry.get(), u"size", &chart.size.x, 2, ctx);
        GeneralSerializer::SetProperty(entry.get(), u"userID", &chart.userID, 1, ctx);
        // In a container a missing name is simply left out. A stream needs a text in this
        // position, or the next chart would be read from the wrong place, so an empty one is
        // written.
        if (chart.name || ctx.mWriteStream)
            GeneralSerializer::SetProperty(entry.get(), u"name", chart.name ? chart.name->Text() : u"", ctx);
    }
    return eSerializerSuccess;
}

// Applies values as they are read, so a failure midway leaves the atlas partly filled; the caller
// has to go by the returned state.
ESerializerState AtlasSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    Objects::IBaseInterface* object = ctx.mObject;
    auto* atlas = object ? static_cast<AAtlas*>(object->GetInterface(AAtlas::InterfaceID())) : nullptr;
    if (!atlas)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    IContainer* c = container.get();
    // Present values of the wrong type or size, and values missing from a
    // stream, fail the atlas; keys missing from a container keep the
    // constructed values.
    auto read = [&](ESerializerState s, IContainer* from, const wchar* key)
    { return s == eSerializerSuccess || (!ctx.mReadStream && from && !from->property(key)); };
    // Starting from the atlas's present values is what lets a key missing from a container keep
    // them.
    vec2<int> size = StoredSize(*atlas);
    int band = atlas->GuardBand();
    if (!read(GeneralSerializer::GetProperty(c, u"size", &size.x, 2, ctx), c, u"size") ||
        !read(GeneralSerializer::GetProperty(c, u"GuardBand", band, ctx), c, u"GuardBand"))
        return eSerializerFailure;
    if (size.x < 0 || size.y < 0)
        return GeneralSerializer::BadInput(ctx, "An atlas has a negative size.", u"size");
    // Size and guard band are set before the charts are added, because the atlas finds each
    // chart's place itself.
    ApplySize(*atlas, size);
    atlas->GuardBand(band);
    Objects::IBaseInterface* raster = nullptr;
    // The link call takes its container by reference, so it gets a copy; container is still needed
    // to find the charts.
    SharedPtr<IContainer> parent = container;
    if (DeserializeLinkContainer(raster, parent, u"BaseRaster", ctx) == eSerializerFailure)
        return eSerializerFailure;
    // A link without a raster, or one to an object that is not reference counted, leaves the base
    // raster unchanged.
    if (auto* counted = raster ? dynamic_cast<Objects::ARefCounted*>(raster) : nullptr)
        atlas->BaseRaster(counted);
    vec4<float> clear = atlas->ClearColor();
    if (!read(GeneralSerializer::GetProperty(c, u"ClearColor", &clear, ctx), c, u"ClearColor"))
        return eSerializerFailure;
    atlas->ClearColor(clear);

    SharedPtr<IContainer> charts = container ? container->find(u"Charts") : nullptr;
    // A container without a chart group is a valid atlas with no stored charts.
    if (!ctx.mReadStream && !charts)
        return eSerializerSuccess;
    int count = 0;
    if (!read(GeneralSerializer::GetProperty(charts.get(), u"ChartCount", count, ctx), charts.get(),
              u"ChartCount"))
        return eSerializerFailure;
    // Bounds the count before the loop trusts it. A chart takes at least 24 bytes on a stream, so
    // a count of 10 with 200 bytes left is refused, as 240 would be needed. The negative test
    // comes first, which keeps the casts to unsigned types exact.
    if (count < 0 || (!ctx.mReadStream && static_cast<size_t>(count) > charts->childCount()) ||
        (ctx.mReadStream && static_cast<uint64_t>(count) * kStreamChartBytes > ctx.mReadStream->Remaining()))
        return GeneralSerializer::BadInput(ctx, "An atlas counts more charts than it holds.", u"ChartCount");
    for (int i = 0; i < count; ++i)
    {
        SharedPtr<IContainer> entry;
        if (charts)
        {
            entry = charts->find(GeneralSerializer::Numbered("%d", i));
            if (!entry)
                return GeneralSerializer::BadInput(ctx, "A chart of an atlas is missing.", u"Charts");
        }
        vec2<int> origin{0, 0}, chartSize{0, 0};
        int user = 0;
        WideString name;
        // The atlas places the chart itself: the stored origin is not used.
        if (ctx.mReadStream &&
            GeneralSerializer::GetProperty(nullptr, u"origin", &origin.x, 2, ctx) != eSerializerSuccess)
            return eSerializerFailure;
        // Size and user id are required in a container as well, so the lenient read helper is not
        // used for them.
        if (GeneralSerializer::GetProperty(entry.get(), u"size", &chartSize.x, 2, ctx) !=
                eSerializerSuccess ||
            GeneralSerializer::GetProperty(entry.get(), u"userID", &user, 1, ctx) != eSerializerSuccess)
            return GeneralSerializer::BadInput(ctx, "A chart of an atlas has no size or user id.", u"Charts");
        if (!read(GeneralSerializer::GetProperty(entry.get(), u"name", name, ctx), entry.get(), u"name"))
            return eSerializerFailure;
        // An empty name becomes null again, matching the empty text that Serialize writes for a
        // chart without a name. A negative answer means that the chart was not placed.
        if (atlas->Add(name.empty() ? nullptr : Objects::Intern(name), &chartSize, user) < 0)
            return GeneralSerializer::BadInput(ctx, "A chart has no place in its atlas.", u"Charts");
    }
    return eSerializerSuccess;
}

// The zero size is only a start; DeSerialize applies the stored size before it adds charts.
Objects::IBaseInterface* UniformAtlasSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                     SerializationContext&)
{
    return new UniformAtlas(vec2<int>{0, 0}, 1);
}

Objects::IBaseInterface* NonUniformAtlasSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                        SerializationContext&)
{
    return new Devices::NonUniformAtlas(1);
}

} // namespace Serialization
} // namespace Vyx
