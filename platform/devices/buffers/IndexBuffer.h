#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/buffers/BufferData.h"
#include "platform/devices/buffers/BufferExtras.h"
#include "platform/devices/gl/GpuHandle.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/threads/SpinMutex.h"

namespace Vyx::Devices
{
class AVirtualDevice;

// 16- or 32-bit indices, kept on the processor like vertex data, in a
// `BufferData` record that small indices given when the buffer is made share
// with every live buffer of the same indices (a box's 36 16-bit indices are
// held once for a scene of boxes); mapping for writing gives the buffer
// indices of its own first. Name, device, GL handle and usage flags other
// than the defaults live in `BufferExtras`, made when first needed.
class VYX_DEVICES_API AIndexBuffer : public Vyx::Objects::ARefCounted
{
public:
    // The lock held around a map or a read shared between threads.
    using LockType = Vyx::Objects::Threads::SpinMutex;

    // elementSize 2 or 4; `data` (may be null) is copied.
    AIndexBuffer(int count, int elementSize, const void* data = nullptr, int usage = 0, int access = 3,
                 int state = 2, AVirtualDevice* device = nullptr);
    ~AIndexBuffer() override;
    AIndexBuffer(const AIndexBuffer&) = delete;
    AIndexBuffer& operator=(const AIndexBuffer&) = delete;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();

    bool IsValid() const { return mValid; }
    int ElementCount() const { return mCount; }
    int ElementSize() const { return mElementSize; }
    // 2 for 16-bit indices, 4 for 32-bit ones.
    int ElementFormat() const { return mElementSize; }
    // The index at i, widened.
    uint32_t Index(int i) const;
    // The largest index held (0 for none); kept per revision of the data.
    uint32_t MaxIndex() const;

    void* Map(int access, int offset = 0, int size = 0, int state = 0);
    void UnMap(int = 0, int = 0);
    LockType& Lock() const { return mLock; }
    const uint8_t* Data() const { return mCount ? mData->Bytes() : nullptr; }
    size_t SizeInMemory() const { return static_cast<size_t>(mCount) * mElementSize; }

    Vyx::Objects::UString* Name() const { return BufferExtras::NameOf(mExtras); }
    void Name(Vyx::Objects::UString* name) { BufferExtras::Name(mExtras, name); }
    int Usage() const { return BufferExtras::UsageOf(mExtras); }
    int Access() const { return BufferExtras::AccessOf(mExtras); }
    int State() const { return BufferExtras::StateOf(mExtras); }
    AVirtualDevice* VirtualDevice() const { return BufferExtras::DeviceOf(mExtras); }
    uint64_t Revision() const { return mData ? mData->Revision() : 1; }
    // The device's GL object (touched only on the owning thread), made on
    // the first call. Should it not fit in memory, a handle of the thread's
    // own stands in, whose name goes back to its device at the next such
    // call: the buffer is then uploaded each time.
    GpuHandle& Gpu() { return BufferExtras::Gpu(mExtras, 1, 0); }

private:
    // In the base's tail padding: the object is five words.
    uint8_t mElementSize;
    bool mMappedForWrite = false;
    bool mValid = true;
    mutable LockType mLock;
    int mCount;
    // The indices; null only when out of memory.
    BufferData* mData = nullptr;
    BufferExtras::Slot mExtras{nullptr};
};

} // namespace Vyx::Devices
