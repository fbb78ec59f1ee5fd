#include "platform/devices/buffers/IndexBuffer.h"

#include <cstring>

#include "platform/devices/DeviceTypes.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

AIndexBuffer::AIndexBuffer(int count, int elementSize, const void* data, int usage, int access, int state,
                           AVirtualDevice* device)
    : mCount(count < 0 ? 0 : count), mElementSize(elementSize == 2 ? 2 : 4), mUsage(usage), mAccess(access),
      mState(state), mDevice(device)
{
    try
    {
        mData.assign(static_cast<size_t>(mCount) * static_cast<size_t>(mElementSize), 0);
        if (data && !mData.empty())
            std::memcpy(mData.data(), data, mData.size());
    }
    catch (...)
    {
        // Out of memory: the buffer is left empty and marked invalid; its makers check IsValid and drop it.
        mData.clear();
        mCount = 0;
        mValid = false;
    }
}

AIndexBuffer::~AIndexBuffer()
{
    mGpu.Release();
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
        std::memcpy(&v, mData.data() + static_cast<size_t>(i) * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, mData.data() + static_cast<size_t>(i) * 4, 4);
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
    return mData.empty() ? nullptr : mData.data();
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
