#include "platform/devices/buffers/VertexBuffer.h"

#include <cstring>

#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

int AVertexBuffer::MinimumHardwareFloats = 16;

AVertexBuffer::AVertexBuffer(AVertexFormat* format, int vertexCount, const void* data, int usage, int access,
                             int state, AVirtualDevice* device)
    : mFormat(format), mVertexCount(vertexCount < 0 ? 0 : vertexCount), mUsage(usage), mAccess(access),
      mState(state), mDevice(device)
{
    if (mFormat)
        mFormat->AddRef();
    const int streams = mFormat ? mFormat->StreamCount() : 0;
    try
    {
        mStreams.resize(static_cast<size_t>(streams));
        mGpu.resize(static_cast<size_t>(streams));
        const uint8_t* src = static_cast<const uint8_t*>(data);
        for (int s = 0; s < streams; ++s)
        {
            const size_t bytes =
                static_cast<size_t>(mFormat->Stride(s)) * 4 * static_cast<size_t>(mVertexCount);
            // Given data is copied in once; a buffer made without data starts cleared.
            if (src)
            {
                mStreams[static_cast<size_t>(s)].assign(src, src + bytes);
                src += bytes;
            }
            else
                mStreams[static_cast<size_t>(s)].assign(bytes, 0);
        }
    }
    catch (...)
    {
        // Out of memory: the buffer is left empty and marked invalid; its makers check IsValid and drop it.
        mStreams.clear();
        mGpu.clear();
        mVertexCount = 0;
        mValid = false;
    }
}

AVertexBuffer::~AVertexBuffer()
{
    InstancedBuffer(nullptr);
    for (GpuHandle& h : mGpu)
        h.Release();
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

size_t AVertexBuffer::StreamSize(int stream) const
{
    if (stream < 0 || stream >= StreamCount())
        return 0;
    return mStreams[static_cast<size_t>(stream)].size();
}

size_t AVertexBuffer::SizeInMemory(int) const
{
    size_t n = 0;
    for (const auto& s : mStreams)
        n += s.size();
    return n;
}

void* AVertexBuffer::Map(int stream, int access, int, int, int)
{
    if (stream < 0 || stream >= StreamCount())
        return nullptr;
    if (access & eMapWrite)
        ++mMappedForWrite;
    std::vector<uint8_t>& s = mStreams[static_cast<size_t>(stream)];
    return s.empty() ? nullptr : s.data();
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
    if (stream < 0 || stream >= StreamCount())
        return nullptr;
    return mStreams[static_cast<size_t>(stream)].data();
}

bool AVertexBuffer::IsHwBuffer() const
{
    for (const GpuHandle& h : mGpu)
        if (h.name)
            return true;
    return false;
}

} // namespace Vyx::Devices
