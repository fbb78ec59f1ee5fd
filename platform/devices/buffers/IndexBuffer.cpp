#include "platform/devices/buffers/IndexBuffer.h"

#include <cstring>
#include <new>

#include "platform/devices/DeviceTypes.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

AIndexBuffer::AIndexBuffer(int count, int elementSize, const void* data, int usage, int access, int state,
                           AVirtualDevice* device)
    : mCount(count < 0 ? 0 : count), mDevice(device), mUsage(usage), mAccess(static_cast<int16_t>(access)),
      mState(static_cast<int16_t>(state)), mElementSize(elementSize == 2 ? 2 : 4)
{
    const size_t bytes = SizeInMemory();
    if (bytes == 0)
        return;
    mData = bytes <= kInlineBytes ? mInline : static_cast<uint8_t*>(::operator new(bytes, std::nothrow));
    if (!mData)
    {
        // Out of memory: the buffer is left empty and marked invalid; its makers check IsValid and drop it.
        mCount = 0;
        mValid = false;
        return;
    }
    if (data)
        std::memcpy(mData, data, bytes);
    else
        std::memset(mData, 0, bytes);
}

AIndexBuffer::~AIndexBuffer()
{
    if (GpuHandle* gpu = mGpu.load(std::memory_order_acquire))
    {
        gpu->Release();
        delete gpu;
    }
    if (mData && mData != mInline)
        ::operator delete(mData);
}

GpuHandle& AIndexBuffer::Gpu()
{
    GpuHandle* gpu = mGpu.load(std::memory_order_acquire);
    if (!gpu)
    {
        gpu = new (std::nothrow) GpuHandle();
        if (!gpu)
        {
            thread_local GpuHandle standIn;
            standIn.Release();
            return standIn;
        }
        mGpu.store(gpu, std::memory_order_release);
    }
    return *gpu;
}

Vyx::Objects::UString* AIndexBuffer::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AIndexBuffer");
    return id;
}

void* AIndexBuffer::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* AIndexBuffer::ClassName()
{
    return InterfaceID();
}

uint32_t AIndexBuffer::Index(int i) const
{
    if (i < 0 || i >= mCount)
        return 0;
    if (mElementSize == 2)
    {
        uint16_t v;
        std::memcpy(&v, mData + static_cast<size_t>(i) * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, mData + static_cast<size_t>(i) * 4, 4);
    return v;
}

uint32_t AIndexBuffer::MaxIndex() const
{
    if (mMaxRevision != mRevision)
    {
        uint32_t m = 0;
        for (int i = 0; i < mCount; ++i)
        {
            const uint32_t v = Index(i);
            if (v > m)
                m = v;
        }
        mMax = m;
        mMaxRevision = mRevision;
    }
    return mMax;
}

void* AIndexBuffer::Map(int access, int, int, int)
{
    if (access & eMapWrite)
        mMappedForWrite = true;
    return mData;
}

void AIndexBuffer::UnMap(int, int)
{
    if (mMappedForWrite)
    {
        mMappedForWrite = false;
        ++mRevision;
    }
}

} // namespace Vyx::Devices
