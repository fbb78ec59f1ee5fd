#include "platform/devices/buffers/VertexBuffer.h"

#include <cassert>
#include <cstring>
#include <new>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

int AVertexBuffer::MinimumHardwareFloats = 16;

static_assert(sizeof(AVertexBuffer) <= 40, "a vertex buffer is five words: a 48-byte heap block");

namespace
{
size_t StreamBytes(const AVertexFormat* format, int streams, int vertexCount)
{
    size_t bytes = 0;
    for (int s = 0; s < streams; ++s)
        bytes += static_cast<size_t>(format->Stride(s)) * 4 * static_cast<size_t>(vertexCount);
    return bytes;
}
} // namespace

AVertexBuffer::AVertexBuffer(AVertexFormat* format, int vertexCount, const void* data, int usage, int access,
                             int state, AVirtualDevice* device)
    : mFormat(format)
{
    if (mFormat)
        mFormat->AddRef();
    const int streams = mFormat ? mFormat->StreamCount() : 0;
    assert(streams >= 0 && streams <= 255);
    mStreamCount = static_cast<uint8_t>(streams);
    const int count = vertexCount < 0 ? 0 : vertexCount;
    // Given data (stream after stream) is copied in once, or shared with
    // equal data; a buffer made without data starts cleared.
    mData = BufferData::Make(mFormat, count, StreamBytes(mFormat, streams, count), data);
    if (!mData || !BufferExtras::Start(mExtras, usage, access, state, device))
    {
        // Out of memory: the buffer is left empty and marked invalid; its makers check IsValid and drop it.
        mStreamCount = 0;
        mValid = false;
    }
}

AVertexBuffer::~AVertexBuffer()
{
    InstancedBuffer(nullptr);
    BufferExtras::Free(mExtras, mStreamCount);
    BufferData::Release(mData);
    if (mFormat)
        mFormat->ReleaseRef();
}

void AVertexBuffer::State(int state)
{
    if (state == BufferExtras::kDefaultState && !BufferExtras::In(mExtras))
        return;
    if (BufferExtras* extras = BufferExtras::MakeIn(mExtras))
        extras->state = static_cast<int16_t>(state);
    else
        Sys::Error("out of memory: the vertex buffer keeps its state", "AVertexBuffer::State");
}

void AVertexBuffer::InstancedBuffer(AVertexBuffer* shared)
{
    if (shared == InstancedBuffer())
        return;
    BufferExtras* extras = BufferExtras::MakeIn(mExtras);
    if (!extras)
    {
        Sys::Error("out of memory: the vertex buffer keeps its instanced buffer",
                   "AVertexBuffer::InstancedBuffer");
        return;
    }
    if (shared && shared != this)
        shared->AddRef();
    AVertexBuffer* old = extras->instanced;
    extras->instanced = shared;
    if (old && old != this)
        old->ReleaseRef();
}

Vyx::Objects::UString* AVertexBuffer::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AVertexBuffer");
    return id;
}

void* AVertexBuffer::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* AVertexBuffer::ClassName()
{
    return InterfaceID();
}

int AVertexBuffer::Stride(int stream) const
{
    return mFormat ? mFormat->Stride(stream) : 0;
}

int AVertexBuffer::StreamIndex(int usage) const
{
    return mFormat ? mFormat->StreamOfSemantic(usage) : -1;
}

int AVertexBuffer::StreamCount() const
{
    return mStreamCount;
}

size_t AVertexBuffer::StreamOffset(int stream) const
{
    return StreamBytes(mFormat, stream, VertexCount());
}

size_t AVertexBuffer::StreamSize(int stream) const
{
    if (stream < 0 || stream >= StreamCount())
        return 0;
    return static_cast<size_t>(mFormat->Stride(stream)) * 4 * static_cast<size_t>(VertexCount());
}

size_t AVertexBuffer::SizeInMemory(int) const
{
    return mData ? mData->Size() : 0;
}

void* AVertexBuffer::Map(int stream, int access, int, int, int)
{
    if (stream < 0 || stream >= StreamCount())
        return nullptr;
    if (access & eMapWrite)
    {
        // Shared data is copied first, so that the buffers sharing it keep theirs.
        BufferData* own = BufferData::ForWriting(mData);
        if (!own)
        {
            Sys::Error("out of memory: the vertex buffer cannot be mapped for writing", "AVertexBuffer::Map");
            return nullptr;
        }
        mData = own;
        assert(mMappedForWrite < 255);
        ++mMappedForWrite;
    }
    return StreamSize(stream) ? mData->Bytes() + StreamOffset(stream) : nullptr;
}

void AVertexBuffer::UnMap(int, int, int)
{
    if (mMappedForWrite > 0)
    {
        --mMappedForWrite;
        mData->Written();
    }
}

const uint8_t* AVertexBuffer::StreamData(int stream) const
{
    if (stream < 0 || stream >= StreamCount() || !StreamSize(stream))
        return nullptr;
    return mData->Bytes() + StreamOffset(stream);
}

bool AVertexBuffer::IsHwBuffer() const
{
    return BufferExtras::HasGpuName(mExtras, mStreamCount);
}

GpuHandle& AVertexBuffer::Gpu(int stream)
{
    assert(stream >= 0 && stream < StreamCount());
    return BufferExtras::Gpu(mExtras, mStreamCount, stream);
}

} // namespace Vyx::Devices
