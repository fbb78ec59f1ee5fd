#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/gl/GpuHandle.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{

// A buffer of elements without a vertex format, for effects that read and
// write it through unordered access. Its bytes stay on the processor.
class VYX_DEVICES_API AStructuredBuffer : public Vyx::Objects::ARefCounted
{
public:
    // `data` (may be null: zeros) is copied. Invalid when the bytes cannot be held.
    AStructuredBuffer(int count, size_t bytes, const void* data, int usage, int access, int state);
    ~AStructuredBuffer() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    bool IsValid() const { return mValid; }
    int Count() const { return mCount; }
    size_t SizeInMemory() const { return mData.size(); }
    int Usage() const { return mUsage; }
    int Access() const { return mAccess; }
    int State() const { return mState; }
    const uint8_t* Data() const { return mData.data(); }
    // Written under Lock() by the device that draws into the buffer.
    uint8_t* Data() { return mData.data(); }
    // Writes the four 32-bit values over the buffer, repeated (a partial last
    // group takes the first values).
    void Fill(const int values[4]);
    std::mutex& Lock() const { return mLock; }
    // Counts a change of the bytes, so that a device copy is made again;
    // called under Lock() by whoever wrote into Data().
    void Touch() { ++mRevision; }
    uint64_t Revision() const { return mRevision; }
    // The device copy, for devices that read the buffer in their shaders.
    GpuHandle& Gpu() { return mGpu; }

private:
    int mCount;
    int mUsage, mAccess, mState;
    bool mValid = true;
    std::vector<uint8_t> mData;
    mutable std::mutex mLock;
    uint64_t mRevision = 1;
    GpuHandle mGpu;
};

} // namespace Vyx::Devices
