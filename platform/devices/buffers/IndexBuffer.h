#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/gl/GpuHandle.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class AVirtualDevice;

// 16- or 32-bit indices, kept on the processor like vertex data.
class VYX_DEVICES_API AIndexBuffer : public Vyx::Objects::ARefCounted
{
public:
    // elementSize 2 or 4; `data` (may be null) is copied.
    AIndexBuffer(int count, int elementSize, const void* data = nullptr, int usage = 0, int access = 3,
                 int state = 2, AVirtualDevice* device = nullptr);
    ~AIndexBuffer() override;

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
    std::mutex& Lock() const { return mLock; }
    const uint8_t* Data() const { return mData.data(); }
    size_t SizeInMemory() const { return mData.size(); }

    Vyx::Objects::UString* Name() const { return mName; }
    void Name(Vyx::Objects::UString* name) { mName = name; }
    int Usage() const { return mUsage; }
    int Access() const { return mAccess; }
    int State() const { return mState; }
    AVirtualDevice* VirtualDevice() const { return mDevice; }
    uint64_t Revision() const { return mRevision; }
    GpuHandle& Gpu() { return mGpu; }

private:
    int mCount, mElementSize;
    int mUsage, mAccess, mState;
    AVirtualDevice* mDevice;
    Vyx::Objects::UString* mName = nullptr;
    std::vector<uint8_t> mData;
    GpuHandle mGpu;
    uint64_t mRevision = 1;
    bool mMappedForWrite = false;
    bool mValid = true;
    mutable uint64_t mMaxRevision = 0;
    mutable uint32_t mMax = 0;
    mutable std::mutex mLock;
};

} // namespace Vyx::Devices
