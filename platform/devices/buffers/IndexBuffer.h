#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/gl/GpuHandle.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/threads/SpinMutex.h"

namespace Vyx::Devices
{
class AVirtualDevice;

// 16- or 32-bit indices, kept on the processor like vertex data. Up to
// kInlineBytes bytes of them (a box's 36 16-bit indices) are kept inside the
// object, so that a small mesh costs no heap block for its indices; the GL
// name is made with the first device upload, not with the buffer.
class VYX_DEVICES_API AIndexBuffer : public Vyx::Objects::ARefCounted
{
public:
    static constexpr size_t kInlineBytes = 72;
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
    const uint8_t* Data() const { return mData; }
    size_t SizeInMemory() const { return static_cast<size_t>(mCount) * mElementSize; }

    Vyx::Objects::UString* Name() const { return mName; }
    void Name(Vyx::Objects::UString* name) { mName = name; }
    int Usage() const { return mUsage; }
    int Access() const { return mAccess; }
    int State() const { return mState; }
    AVirtualDevice* VirtualDevice() const { return mDevice; }
    uint64_t Revision() const { return mRevision; }
    // The device's GL object (touched only on the owning thread), made on
    // the first call. Should it not fit in memory, a handle of the thread's
    // own stands in, whose name goes back to its device at the next such
    // call: the buffer is then uploaded each time.
    GpuHandle& Gpu();

private:
    int mCount; // in the base's tail padding
    AVirtualDevice* mDevice;
    Vyx::Objects::UString* mName = nullptr;
    // The indices: mInline, a block of their own, or null when there are none.
    uint8_t* mData = nullptr;
    std::atomic<GpuHandle*> mGpu{nullptr};
    uint64_t mRevision = 1;
    mutable uint64_t mMaxRevision = 0;
    mutable uint32_t mMax = 0;
    int mUsage;
    int16_t mAccess, mState;
    uint8_t mElementSize;
    bool mMappedForWrite = false;
    bool mValid = true;
    mutable LockType mLock;
    alignas(8) uint8_t mInline[kInlineBytes];
};

} // namespace Vyx::Devices
