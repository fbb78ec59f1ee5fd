#include "platform/devices/buffers/StructuredBuffer.h"

#include <cstring>

#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

AStructuredBuffer::AStructuredBuffer(int count, size_t bytes, const void* data, int usage, int access,
                                     int state)
    : mCount(count), mUsage(usage), mAccess(access), mState(state)
{
    try
    {
        mData.assign(bytes, 0);
    }
    catch (...)
    {
        // The bytes cannot be held: the buffer says so through IsValid.
        mValid = false;
        return;
    }
    if (data && bytes)
        std::memcpy(mData.data(), data, bytes);
}

Vyx::Objects::UString* AStructuredBuffer::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AStructuredBuffer");
    return id;
}

void* AStructuredBuffer::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* AStructuredBuffer::ClassName()
{
    return InterfaceID();
}

void AStructuredBuffer::Fill(const int values[4])
{
    std::lock_guard<std::mutex> guard(mLock);
    for (size_t i = 0; i + 4 <= mData.size(); i += 4)
        std::memcpy(&mData[i], &values[(i / 4) % 4], 4);
    Touch();
}

AStructuredBuffer::~AStructuredBuffer()
{
    mGpu.Release();
}

Vyx::Objects::ARefCounted* BufferCache::Acquire(AVertexFormat* format, int count, size_t bytes,
                                                const void* data, int usage, int access, int state, bool)
{
    if (format || count < 0)
        return nullptr;
    auto* buffer = new AStructuredBuffer(count, bytes, data, usage, access, state);
    if (buffer && !buffer->IsValid())
    {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

} // namespace Vyx::Devices
