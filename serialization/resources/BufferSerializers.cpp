#include "serialization/resources/BufferSerializers.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferSet.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/BufferCache.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/drivers/MeshStreamSerializer.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/resources/BufferFactory.h"

namespace Vyx
{
namespace Serialization
{
using namespace Devices;

namespace
{
constexpr int kDynamicResource = 0x80;

AVirtualDevice* DeviceOf(SerializationContext& ctx)
{
    ADrawContext* dc = ctx.mDriver ? ctx.mDriver->DrawContext() : nullptr;
    return dc ? dc->VirtualDevice() : nullptr;
}

int WordsPerVertex(const AVertexFormat* format)
{
    int words = 0;
    for (int s = 0; s < format->StreamCount(); ++s)
        words += format->Stride(s);
    return words;
}
} // namespace

AVertexBuffer* BufferFactory::VertexBuffer(AVertexFormat* format, const std::vector<uint8_t>& bytes,
                                           SerializationContext& ctx)
{
    if (!format)
        return nullptr;
    const size_t vertexBytes = static_cast<size_t>(WordsPerVertex(format)) * 4;
    if (vertexBytes == 0)
        return nullptr;
    if (bytes.size() % vertexBytes != 0 || bytes.size() / vertexBytes > 0x7FFFFFFF)
    {
        GeneralSerializer::BadInput(ctx, "A vertex buffer's bytes are not whole vertices of its format.",
                                    u"vertex_stream");
        return nullptr;
    }
    const int count = static_cast<int>(bytes.size() / vertexBytes);
    if (count == 0)
        return nullptr;
    return BufferCache::CreateVertexBuffer(format, count, bytes.data(), 0, 3, 2, DeviceOf(ctx));
}

AIndexBuffer* BufferFactory::IndexBuffer(const std::vector<uint8_t>& bytes, bool sixteenBit,
                                         SerializationContext& ctx)
{
    const size_t size = sixteenBit ? 2 : 4;
    if (bytes.size() % size != 0 || bytes.size() / size > 0x7FFFFFFF)
    {
        GeneralSerializer::BadInput(ctx, "An index buffer's bytes are not whole indices.", u"index_stream");
        return nullptr;
    }
    const int count = static_cast<int>(bytes.size() / size);
    if (count == 0)
        return nullptr;
    return BufferCache::CreateIndexBuffer(count, sixteenBit ? 0 : 1, bytes.data(), 0, 3, 2, DeviceOf(ctx));
}

Objects::UString* AVertexBufferSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"dsVertexBuffer");
    return id;
}

ESerializerState AVertexBufferSerializer::Serialize(Objects::IBaseInterface* object,
                                                    SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* buffer = static_cast<AVertexBuffer*>(object->GetInterface(AVertexBuffer::InterfaceID()));
    if (!buffer)
        return eSerializerFailure;
    SharedPtr<IContainer> c = ctx.mContainer;
    SerializationContextStack guard(ctx);
    GeneralSerializer::SetProperty(c.get(), u"DynamicResource", (buffer->State() & kDynamicResource) != 0,
                                   ctx);
    ESerializerState s = GeneralSerializer::SerializeLink(c, u"VertexFormat", buffer->VertexFormat(), ctx);
    if (s != eSerializerSuccess)
        return s;
    GeneralSerializer::SetProperty(c.get(), u"StreamCount", buffer->StreamCount(), ctx);
    return ctx.mDriver->GetMeshStream().Serialize(buffer, c, ctx);
}

Objects::IBaseInterface* AVertexBufferSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                      SerializationContext& ctx)
{
    bool dynamic = false;
    GeneralSerializer::GetProperty(container.get(), u"DynamicResource", dynamic, ctx);
    Objects::IBaseInterface* loaded = nullptr;
    SharedPtr<IContainer> parent = container;
    if (DeserializeLinkContainer(loaded, parent, u"VertexFormat", ctx) == eSerializerFailure)
        return nullptr;
    auto* format =
        loaded ? static_cast<AVertexFormat*>(loaded->GetInterface(AVertexFormat::InterfaceID())) : nullptr;
    int streams = 0;
    GeneralSerializer::GetProperty(container.get(), u"StreamCount", streams, ctx);
    std::vector<uint8_t> bytes;
    bool found = false;
    if (ctx.mDriver->GetMeshStream().DeserializeVertexBuffer(container, bytes, found, ctx) ==
        eSerializerFailure)
        return nullptr;
    if (!format)
    {
        GeneralSerializer::BadInput(ctx, "A vertex buffer has no vertex format.", u"VertexFormat");
        return nullptr;
    }
    AVertexBuffer* buffer = BufferFactory::VertexBuffer(format, bytes, ctx);
    if (buffer && dynamic)
        buffer->State(kDynamicResource);
    return buffer;
}

namespace
{
WideString Indexed(const char* prefix, int index)
{
    const std::string text = prefix + std::to_string(index);
    return WideString(text.begin(), text.end());
}
} // namespace

ESerializerState VertexBufferSetSerializer::Serialize(Objects::IBaseInterface* object,
                                                      SharedPtr<IContainer>& parent,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* set = static_cast<VertexBufferSet*>(object->GetInterface(VertexBufferSet::InterfaceID()));
    if (!set)
        return eSerializerFailure;
    SharedPtr<IContainer> c = ctx.mContainer;
    SerializationContextStack guard(ctx);
    GeneralSerializer::SetProperty(c.get(), u"DynamicResource", false, ctx);
    if (GeneralSerializer::SerializeLink(c, u"VertexFormat", set->VertexFormat(), ctx) != eSerializerSuccess)
        return eSerializerFailure;
    GeneralSerializer::SetProperty(c.get(), u"StreamCount", set->StreamCount(), ctx);
    for (int i = 0; i < set->StreamCount(); ++i)
    {
        if (GeneralSerializer::SerializeLink(c, Indexed("VertexBuffer:", i).c_str(), set->SafeBuffer(i),
                                             ctx) != eSerializerSuccess)
            return eSerializerFailure;
        Objects::UString* name = set->NameAt(i);
        GeneralSerializer::SetProperty(c.get(), Indexed("Channel:", i).c_str(), name ? name->Text() : u"",
                                       ctx);
    }
    return eSerializerSuccess;
}

Objects::IBaseInterface* VertexBufferSetSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                        SerializationContext& ctx)
{
    bool dynamic = false;
    GeneralSerializer::GetProperty(container.get(), u"DynamicResource", dynamic, ctx);
    Objects::IBaseInterface* loaded = nullptr;
    SharedPtr<IContainer> parent = container;
    if (DeserializeLinkContainer(loaded, parent, u"VertexFormat", ctx) == eSerializerFailure)
        return nullptr;
    auto* format =
        loaded ? static_cast<AVertexFormat*>(loaded->GetInterface(AVertexFormat::InterfaceID())) : nullptr;
    return new VertexBufferSet(DeviceOf(ctx), format, 8);
}

ESerializerState VertexBufferSetSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                        SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* set = ctx.mObject
                    ? static_cast<VertexBufferSet*>(ctx.mObject->GetInterface(VertexBufferSet::InterfaceID()))
                    : nullptr;
    if (!set)
        return eSerializerFailure;
    Objects::IBaseInterface* made = ctx.mObject;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = container;
    int count = 0;
    if (GeneralSerializer::GetProperty(c.get(), u"StreamCount", count, ctx) == eSerializerFailure &&
        ctx.mReadStream)
        return eSerializerFailure;
    if (count < 0 || count > kMaxStreams)
        return GeneralSerializer::BadInput(ctx, "A vertex-buffer set counts more streams than a set has.",
                                           u"StreamCount");
    for (int i = 0; i < count; ++i)
    {
        Objects::IBaseInterface* buffer = nullptr;
        if (DeserializeLinkContainer(buffer, c, Indexed("VertexBuffer:", i).c_str(), ctx) ==
            eSerializerFailure)
            return eSerializerFailure;
        WideString name;
        if (GeneralSerializer::GetProperty(c.get(), Indexed("Channel:", i).c_str(), name, ctx) ==
                eSerializerFailure &&
            ctx.mReadStream)
            return eSerializerFailure;
        if (auto* vb = buffer
                           ? static_cast<AVertexBuffer*>(buffer->GetInterface(AVertexBuffer::InterfaceID()))
                           : nullptr)
            set->Add(vb, name.empty() ? nullptr : Objects::Intern(name));
    }
    ctx.mObject = made;
    return eSerializerSuccess;
}

Objects::UString* AIndexBufferSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"dsIndexBuffer");
    return id;
}

ESerializerState AIndexBufferSerializer::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* buffer = static_cast<AIndexBuffer*>(object->GetInterface(AIndexBuffer::InterfaceID()));
    if (!buffer)
        return eSerializerFailure;
    SharedPtr<IContainer> c = ctx.mContainer;
    GeneralSerializer::SetProperty(c.get(), u"DynamicResource", (buffer->State() & kDynamicResource) != 0,
                                   ctx);
    return ctx.mDriver->GetMeshStream().Serialize(buffer, c, ctx);
}

Objects::IBaseInterface* AIndexBufferSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                     SerializationContext& ctx)
{
    bool dynamic = false;
    GeneralSerializer::GetProperty(container.get(), u"DynamicResource", dynamic, ctx);
    std::vector<uint8_t> bytes;
    bool sixteen = false, found = false;
    if (ctx.mDriver->GetMeshStream().DeserializeIndexBuffer(container, bytes, sixteen, found, ctx) ==
            eSerializerFailure ||
        !found)
        return nullptr;
    // Dynamic index buffers keep their state bit in the device's buffer; the
    // layer's index buffer has no state setter, so the flag is read and kept
    // as the stored one on the next save only through its bytes.
    (void)dynamic;
    return BufferFactory::IndexBuffer(bytes, sixteen, ctx);
}

Objects::UString* VertexFormatSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"vertexformat");
    return id;
}

int VertexFormatSerializer::ConvertEVertexFieldUsage(int stored)
{
    switch (stored)
    {
    case 0:
        return 0;
    case 3:
        return 1;
    case 5:
        return 2;
    case 6:
        return 3;
    case 7:
        return 4;
    case 8:
        return 5;
    case 9:
        return 6;
    case 10:
        return 7;
    case 12:
        return 9;
    case 13:
        return 10;
    case 14:
        return 11;
    default:
        return 15;
    }
}

ESerializerState VertexFormatSerializer::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>&,
                                                   SerializationContext& ctx)
{
    // A format lies at the top of its own store, whatever parent is given.
    SharedPtr<IContainer> top = ctx.mTopContainer;
    const ESerializerState base = Serializer::Serialize(object, top, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* format = static_cast<AVertexFormat*>(object->GetInterface(AVertexFormat::InterfaceID()));
    if (!format)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    ITable* table = c && !ctx.mWriteStream ? c->createTable(u"VertexFormatTable") : nullptr;
    GeneralSerializer::SetProperty(c, u"VertexFormatTableCount", format->FieldCount(), ctx);
    for (int i = 0; i < format->FieldCount(); ++i)
    {
        const VertexField& f = format->Field(i);
        const int32_t values[6] = {f.type, f.usage, f.offset, f.usageIndex, f.stream, f.reserved};
        const std::string number = "vf" + std::to_string(i);
        const WideString row(number.begin(), number.end());
        if (table)
            GeneralSerializer::SetProperty(table, row.c_str(), values, Data::data::metadata::eValueInt32, 6,
                                           ctx);
        else
            GeneralSerializer::SetProperty(static_cast<IContainer*>(nullptr), row.c_str(), values,
                                           Data::data::metadata::eValueInt32, 6, ctx);
    }
    return eSerializerSuccess;
}

Objects::IBaseInterface* VertexFormatSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                     SerializationContext& ctx)
{
    std::vector<std::array<int32_t, 6>> fields;
    if (ctx.mReadStream)
    {
        int count = 0;
        if (GeneralSerializer::GetProperty(static_cast<IContainer*>(nullptr), u"VertexFormatTableCount",
                                           count, ctx) != eSerializerSuccess)
            return nullptr;
        if (count < 0 || count > kMaxFields)
        {
            GeneralSerializer::BadInput(ctx, "A vertex format counts more fields than a format has.",
                                        u"VertexFormatTableCount");
            return nullptr;
        }
        for (int i = 0; i < count; ++i)
        {
            std::array<int32_t, 6> v{};
            if (GeneralSerializer::GetProperty(static_cast<IContainer*>(nullptr), u"vf", v.data(),
                                               Data::data::metadata::eValueInt32, 6,
                                               ctx) != eSerializerSuccess)
                return nullptr;
            fields.push_back(v);
        }
    }
    else
    {
        ITable* table = container ? container->table(u"VertexFormatTable") : nullptr;
        if (!table)
            return nullptr;
        if (table->count() > static_cast<size_t>(kMaxFields))
        {
            GeneralSerializer::BadInput(ctx, "A vertex format holds more fields than a format has.",
                                        u"VertexFormatTable");
            return nullptr;
        }
        for (size_t i = 0; i < table->count(); ++i)
        {
            IPrimitive* row = table->entry(i);
            std::array<int32_t, 6> v{};
            if (!((row->type() == Data::data::metadata::eValueInt32 && row->count() == 6) ||
                  (row->type() == Data::data::metadata::eValueRaw && row->size() == 24)))
            {
                GeneralSerializer::BadInput(ctx, "A vertex field has the wrong type or size.",
                                            u"VertexFormatTable");
                return nullptr;
            }
            std::memcpy(v.data(), row->data(), 24);
            fields.push_back(v);
        }
    }
    AVertexFormat format;
    for (const auto& v : fields)
    {
        const int usage = ctx.mRevisionID < 5 ? ConvertEVertexFieldUsage(v[1]) : v[1];
        VertexField field(v[0], usage, v[2], v[3], v[4]);
        field.reserved = v[5];
        // A field that does not fit the format layout (an unknown type, a
        // negative place or stream) is refused rather than handed to the device.
        if (field.SizeInWords() <= 0 || v[2] < 0 || v[2] > 1024 || v[4] < 0 || v[4] > 15)
        {
            GeneralSerializer::BadInput(ctx, "A vertex field has an unknown type or place.",
                                        u"VertexFormatTable");
            return nullptr;
        }
        format.AddField(field);
    }
    return FormatCache::Acquire(format);
}

} // namespace Serialization
} // namespace Vyx
