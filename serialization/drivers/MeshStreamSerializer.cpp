/*
 * Packs the bytes of vertex and index buffers one after another into numbered pages and finds them
 * again on load. Write appends a buffer to the current page and stores a record of page, offset
 * and size, plus a flag for an index buffer; Read turns such a record back into bytes after
 * checking it against the page. Pages are parts of the scene-graph asset when the driver's
 * KSLDriver is true, otherwise binary streams of its page storage. A save must end with Commit,
 * which closes the last open part.
 */
#include "serialization/drivers/MeshStreamSerializer.h"

#include <cstring>

#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/storage/StorageInterfaces.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{

MeshStreamSerializer::MeshStreamSerializer(IDataDriver* driver, ESerializerOperation operation)
    : mPage(operation == eSerializerLoad ? -1 : 0), mDriver(driver)
{
}

WideString MeshStreamSerializer::PageName(int page)
{
    char text[60];
    // Page 7 becomes stream_mesh_007; from 1000 on the number simply grows longer. The name is
    // plain ASCII, so widening each char by itself is enough.
    std::snprintf(text, sizeof text, "stream_mesh_%03d", page);
    return WideString(text, text + std::strlen(text));
}

bool MeshStreamSerializer::ClosePage()
{
    if (!mPart)
        return true;
    const bool ok = mWriter && mWriter->close();
    mWriter = nullptr;
    mPart = nullptr;
    return ok;
}

bool MeshStreamSerializer::Commit()
{
    const bool ok = ClosePage();
    if (!ok)
        mDriver->SaveError("A mesh page cannot be written.", PageName(mPage));
    return ok;
}

ESerializerState MeshStreamSerializer::Write(const uint8_t* data, size_t size, const wchar* key, int64_t flag,
                                             bool index, SharedPtr<IContainer>& container,
                                             SerializationContext& ctx)
{
    const WideString page = PageName(mPage);
    // A vertex record stores only the first three values; the flag goes with index buffers. A
    // 600-byte index buffer of 2-byte elements at offset 200 of page 1 gives {1, 200, 600, 1}.
    const int64_t record[4] = {mPage, mOffset, static_cast<int64_t>(size), flag};
    const unsigned values = index ? 4 : 3;
    if (mDriver->KSLDriver())
    {
        // An empty buffer leaves the offset at 0, so the offset alone does not tell a fresh page;
        // testing mPart keeps a page already open from being removed and created again.
        if (mOffset == 0 && !mPart)
        {
            SharedPtr<IAsset> scene = mDriver->SceneGraphAsset();
            if (scene)
            {
                scene->removePart(page);
                mPart = scene->createPart(page, page, u"application/octet-stream");
            }
            // The page is deflated as its buffers come, so that it is never
            // held whole.
            mWriter = mPart ? mPart->deflatingWriteStream() : nullptr;
            if (!mWriter || !mWriter->open())
            {
                mWriter = nullptr;
                mPart = nullptr;
                mDriver->SaveError("A mesh page cannot be created.", page);
                return eSerializerFailure;
            }
        }
        if (!mWriter || !mWriter->write(data, size))
        {
            mDriver->SaveError("A mesh page cannot hold a buffer: out of memory.", page);
            return eSerializerFailure;
        }
        GeneralSerializer::SetProperty(container.get(), key, record, Data::data::metadata::eValueInt64,
                                       values, ctx);
    }
    else
    {
        Qs::IStorageBase* storage = mDriver->PageStorage();
        Qs::IBinaryWriteStream* stream = storage ? storage->OpenBinaryWriteStream(page.c_str()) : nullptr;
        if (!stream)
        {
            mDriver->SaveError("A mesh page cannot be written without a storage.", page);
            return eSerializerFailure;
        }
        // The stream is rewound only while the page holds nothing; later writes rely on
        // OpenBinaryWriteStream giving a stream placed after the earlier bytes.
        if (mOffset == 0)
            stream->Rewind();
        // Written to a stream, the record keeps its own key; in a container it goes under Props,
        // where Read looks for it with this kind of driver.
        if (ctx.mWriteStream)
            GeneralSerializer::SetProperty(static_cast<IContainer*>(nullptr), key, record,
                                           Data::data::metadata::eValueInt64, values, ctx);
        else
            GeneralSerializer::SetProperty(container.get(), u"Props", record,
                                           Data::data::metadata::eValueInt64, values, ctx);
        if (!stream->WriteBinary(data, size))
        {
            mDriver->SaveError("A mesh page cannot be written.", page);
            return eSerializerFailure;
        }
    }
    mOffset += static_cast<int64_t>(size);
    // The limit is tested after the write, so a buffer is never split and a page may end beyond
    // it. With a limit of 100, buffers of 60 and 50 share one page of 110 and the next buffer
    // starts a new page; a page of exactly 100 still takes another buffer.
    if (mOffset > mMaxPageSize)
    {
        if (mDriver->KSLDriver() && !ClosePage())
        {
            mDriver->SaveError("A mesh page cannot be written.", page);
            return eSerializerFailure;
        }
        ++mPage;
        mOffset = 0;
    }
    return eSerializerSuccess;
}

ESerializerState MeshStreamSerializer::Serialize(Devices::AIndexBuffer* buffer,
                                                 SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    if (!buffer)
        return eSerializerFailure;
    // The flag is 1 for 2-byte indices and 0 otherwise; DeserializeIndexBuffer turns it back into
    // sixteenBit.
    return Write(buffer->Data(), buffer->SizeInMemory(), u"index_stream", buffer->ElementSize() == 2 ? 1 : 0,
                 true, container, ctx);
}

ESerializerState MeshStreamSerializer::Serialize(Devices::AVertexBuffer* buffer,
                                                 SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    if (!buffer)
        return eSerializerFailure;
    // Every stream of the buffer, one after the other.
    std::vector<uint8_t> all;
    try
    {
        // Streams without data are skipped and no stream sizes go into the record, so a reader
        // gets one run of bytes and must know the layout from elsewhere.
        for (int s = 0; s < buffer->StreamCount(); ++s)
        {
            const uint8_t* data = buffer->StreamData(s);
            if (data)
                all.insert(all.end(), data, data + buffer->StreamSize(s));
        }
    }
    catch (...)
    {
        mDriver->SaveError("A vertex buffer cannot be written: out of memory.", PageName(mPage));
        return eSerializerFailure;
    }
    return Write(all.data(), all.size(), u"vertex_stream", 0, false, container, ctx);
}

ESerializerState MeshStreamSerializer::Read(SharedPtr<IContainer>& container, bool index,
                                            std::vector<uint8_t>& bytes, int64_t& flag, bool& found,
                                            SerializationContext& ctx)
{
    bytes.clear();
    flag = 0;
    found = false;
    const wchar* key = index ? u"index_stream" : u"vertex_stream";
    const unsigned values = index ? 4 : 3;
    int64_t record[4] = {0, 0, 0, 0};
    const WideString where = mDriver->CurrentPartName() + u": " + key;
    if (ctx.mReadStream)
    {
        if (GeneralSerializer::GetProperty(static_cast<IContainer*>(nullptr), key, record,
                                           Data::data::metadata::eValueInt64, values, ctx) != 0)
            return eSerializerFailure;
    }
    else
    {
        IPrimitive* p = container ? container->property(mDriver->KSLDriver() ? key : u"Props") : nullptr;
        // A missing property is no error: the caller sees success with found still false and bytes
        // empty.
        if (!p)
            return eSerializerSuccess;
        if (p->type() == Data::data::metadata::eValueInt64 && p->count() == values)
            p->get(record, values);
        else if ((p->type() == Data::data::metadata::eValueInt32 && p->count() == values) ||
                 (p->type() == Data::data::metadata::eValueRaw && p->size() == values * 4u))
        {
            // Records of older files: 32-bit values.
            int32_t narrow[4] = {0, 0, 0, 0};
            std::memcpy(narrow, p->data(), values * 4u);
            // Widening keeps the sign, so a negative 32-bit value still fails the range check
            // below.
            for (unsigned i = 0; i < values; ++i)
                record[i] = narrow[i];
        }
        else
        {
            mDriver->InputError("A mesh record has the wrong type or size.", where);
            return eSerializerFailure;
        }
    }
    const int64_t page = record[0], offset = record[1], size = record[2];
    flag = record[3];
    // Checked before the casts: the page must fit an int for PageName, and offset and size become
    // unsigned below, where a negative value would turn huge.
    if (page < 0 || page > 0x7FFFFFFF || offset < 0 || size < 0)
    {
        mDriver->InputError("A mesh record names no page or a negative place.", where);
        return eSerializerFailure;
    }
    const WideString pageName = PageName(static_cast<int>(page));
    const std::vector<uint8_t>* source = nullptr;
    Qs::IBinaryReadStream* stream = nullptr;
    uint64_t pageSize = 0;
    if (mDriver->KSLDriver())
    {
        // The last part found is kept, so consecutive records of one page need a single lookup; a
        // failed lookup is tried again.
        if (!mReadPart || mReadPage != page)
        {
            SharedPtr<IAsset> scene = mDriver->SceneGraphAsset();
            mReadPart = scene ? scene->findPart(pageName) : nullptr;
            mReadPage = static_cast<int>(page);
        }
        if (!mReadPart)
        {
            mDriver->InputError("A mesh record names a page the package does not hold.", pageName);
            return eSerializerFailure;
        }
        source = mReadPart->bytes().get();
        pageSize = source->size();
        if (mReadPart->damaged())
        {
            mDriver->InputError("A mesh page of the package is damaged.", pageName);
            return eSerializerFailure;
        }
    }
    else
    {
        Qs::IStorageBase* storage = mDriver->PageStorage();
        stream = storage ? storage->OpenBinaryReadStream(pageName.c_str()) : nullptr;
        if (!stream)
        {
            mDriver->InputError("A mesh record names a page the storage does not hold.", pageName);
            return eSerializerFailure;
        }
        pageSize = stream->Size();
    }
    // The size is compared with what is left after the offset, since offset + size could overflow.
    // In a page of 100 bytes, offset 90 with size 20 fails because 20 > 10, while offset 100 with
    // size 0 passes.
    if (static_cast<uint64_t>(offset) > pageSize || static_cast<uint64_t>(size) > pageSize - offset)
    {
        mDriver->InputError("A mesh record reaches beyond its page.", pageName);
        return eSerializerFailure;
    }
    try
    {
        bytes.resize(static_cast<size_t>(size));
    }
    catch (...)
    {
        mDriver->InputError("A mesh record is too large to load.", pageName);
        return eSerializerFailure;
    }
    if (source)
    {
        // An empty record has no bytes to copy, nor room to copy them into.
        if (size > 0)
            std::memcpy(bytes.data(), source->data() + offset, static_cast<size_t>(size));
    }
    else if (size > 0 && (!stream->Seek(static_cast<uint64_t>(offset)) ||
                          stream->ReadBinary(bytes.data(), bytes.size()) != bytes.size()))
    {
        mDriver->InputError("A mesh page is shorter than its record.", pageName);
        return eSerializerFailure;
    }
    // Set last, so every failure return leaves found false, even where bytes has already been
    // resized.
    found = true;
    return eSerializerSuccess;
}

ESerializerState MeshStreamSerializer::DeserializeVertexBuffer(SharedPtr<IContainer>& container,
                                                               std::vector<uint8_t>& bytes, bool& found,
                                                               SerializationContext& ctx)
{
    int64_t flag = 0;
    return Read(container, false, bytes, flag, found, ctx);
}

ESerializerState MeshStreamSerializer::DeserializeIndexBuffer(SharedPtr<IContainer>& container,
                                                              std::vector<uint8_t>& bytes, bool& sixteenBit,
                                                              bool& found, SerializationContext& ctx)
{
    int64_t flag = 0;
    const ESerializerState s = Read(container, true, bytes, flag, found, ctx);
    // Without a record the flag is 0 and sixteenBit false, so callers must look at the state and
    // found first.
    sixteenBit = flag == 1;
    return s;
}

} // namespace Serialization
} // namespace Vyx
