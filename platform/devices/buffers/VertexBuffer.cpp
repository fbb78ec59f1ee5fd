#include "platform/devices/buffers/VertexBuffer.h"

#include <cassert>
#include <cstring>
#include <new>

#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

int AVertexBuffer::MinimumHardwareFloats = 16;

AVertexBuffer::AVertexBuffer(AVertexFormat* format, int vertexCount, const void* data, int usage, int access,
                             int state, AVirtualDevice* device)
    : mVertexCount(vertexCount < 0 ? 0 : vertexCount), mFormat(format), mDevice(device), mUsage(usage),
      mAccess(static_cast<int16_t>(access)), mState(static_cast<int16_t>(state))
{
    if (mFormat)
        mFormat->AddRef();
    const int streams = mFormat ? mFormat->StreamCount() : 0;
    assert(streams >= 0 && streams <= 255);
    mStreamCount = static_cast<uint8_t>(streams);
    const size_t bytes = StreamOffset(streams);
    if (bytes == 0)
        return;
    // Given data (stream after stream) is copied in once; a buffer made
    // without data starts cleared.
    mData = bytes <= kInlineBytes ? mInline : static_cast<uint8_t*>(::operator new(bytes, std::nothrow));
    if (!mData)
    {
        // Out of memory: the buffer is left empty and marked invalid; its makers check IsValid and drop it.
        mStreamCount = 0;
        mVertexCount = 0;
        mValid = false;
        return;
    }
    if (data)
        std::memcpy(mData, data, bytes);
    else
        std::memset(mData, 0, bytes);
}

AVertexBuffer::~AVertexBuffer()
{
    InstancedBuffer(nullptr);
    if (GpuHandle* gpu = mGpu.load(std::memory_order_acquire))
    {
        for (int s = 0; s < mStreamCount; ++s)
            gpu[s].Release();
        delete[] gpu;
    }
    if (mData && mData != mInline)
        ::operator delete(mData);
    if (mFormat)
        mFormat->ReleaseRef();
}

void AVertexBuffer::InstancedBuffer(AVertexBuffer* shared)
{
    if (shared == mInstanced)
        return;
    if (shared && shared != this)
        shared->AddRef();
    AVertexBuffer* old = mInstanced;
    mInstanced = shared;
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
    size_t bytes = 0;
    for (int s = 0; s < stream; ++s)
        bytes += static_cast<size_t>(mFormat->Stride(s)) * 4 * static_cast<size_t>(mVertexCount);
    return bytes;
}

size_t AVertexBuffer::StreamSize(int stream) const
{
    if (stream < 0 || stream >= StreamCount())
        return 0;
    return static_cast<size_t>(mFormat->Stride(stream)) * 4 * static_cast<size_t>(mVertexCount);
}

size_t AVertexBuffer::SizeInMemory(int) const
{
    return StreamOffset(StreamCount());
}

void* AVertexBuffer::Map(int stream, int access, int, int, int)
{
    if (stream < 0 || stream >= StreamCount())
        return nullptr;
    if (access & eMapWrite)
        ++mMappedForWrite;
    return StreamSize(stream) ? mData + StreamOffset(stream) : nullptr;
}

void AVertexBuffer::UnMap(int, int, int)
{
    if (mMappedForWrite > 0)
    {
        --mMappedForWrite;
        ++mRevision;
    }
}

const uint8_t* AVertexBuffer::StreamData(int stream) const
{
    if (stream < 0 || stream >= StreamCount() || !StreamSize(stream))
        return nullptr;
    return mData + StreamOffset(stream);
}

bool AVertexBuffer::IsHwBuffer() const
{
    const GpuHandle* gpu = mGpu.load(std::memory_order_acquire);
    if (!gpu)
        return false;
    for (int s = 0; s < mStreamCount; ++s)
        if (gpu[s].name)
            return true;
    return false;
}

GpuHandle& AVertexBuffer::Gpu(int stream)
{
    assert(stream >= 0 && stream < StreamCount());
    GpuHandle* gpu = mGpu.load(std::memory_order_acquire);
    if (!gpu)
    {
        gpu = new (std::nothrow) GpuHandle[mStreamCount];
        if (!gpu)
        {
            thread_local GpuHandle standIn;
            standIn.Release();
            return standIn;
        }
        mGpu.store(gpu, std::memory_order_release);
    }
    return gpu[stream];
}

} // namespace Vyx::Devices
