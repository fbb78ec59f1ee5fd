#include "platform/devices/buffers/IndexBuffer.h"

#include <cstring>
#include <new>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

static_assert(sizeof(AIndexBuffer) <= 40, "an index buffer is five words: a 48-byte heap block");

AIndexBuffer::AIndexBuffer(int count, int elementSize, const void* data, int usage, int access, int state,
                           AVirtualDevice* device)
    : mElementSize(elementSize == 2 ? 2 : 4), mCount(count < 0 ? 0 : count)
{
    // Given indices are copied in once, or shared with equal ones; a buffer
    // made without them starts cleared.
    mData = BufferData::Make(nullptr, mCount, SizeInMemory(), data);
    if (!mData || !BufferExtras::Start(mExtras, usage, access, state, device))
    {
        // Out of memory: the buffer is left empty and marked invalid; its makers check IsValid and drop it.
        mCount = 0;
        mValid = false;
    }
}

AIndexBuffer::~AIndexBuffer()
{
    BufferExtras::Free(mExtras, 1);
    BufferData::Release(mData);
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
    const uint8_t* data = mData->Bytes();
    if (mElementSize == 2)
    {
        uint16_t v;
        std::memcpy(&v, data + static_cast<size_t>(i) * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, data + static_cast<size_t>(i) * 4, 4);
    return v;
}

uint32_t AIndexBuffer::MaxIndex() const
{
    uint32_t m = 0;
    if (!mData || mData->KeptDerived(m))
        return m;
    for (int i = 0; i < mCount; ++i)
    {
        const uint32_t v = Index(i);
        if (v > m)
            m = v;
    }
    mData->KeepDerived(m);
    return m;
}

void* AIndexBuffer::Map(int access, int, int, int)
{
    if (!mData)
        return nullptr;
    if (access & eMapWrite)
    {
        // Shared indices are copied first, so that the buffers sharing them keep theirs.
        BufferData* own = BufferData::ForWriting(mData);
        if (!own)
        {
            Sys::Error("out of memory: the index buffer cannot be mapped for writing", "AIndexBuffer::Map");
            return nullptr;
        }
        mData = own;
        mMappedForWrite = true;
    }
    return mCount ? mData->Bytes() : nullptr;
}

void AIndexBuffer::UnMap(int, int)
{
    if (mMappedForWrite)
    {
        mMappedForWrite = false;
        mData->Written();
    }
}

} // namespace Vyx::Devices
