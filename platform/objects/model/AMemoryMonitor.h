#pragma once

#include <atomic>
#include <cstdint>

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
// Readings of the memory the process uses: the device memory its devices
// hold (counted by the devices as they create and free their buffers and
// textures), its resident system memory (read from the operating system),
// and for each how close it is to its limit. Thread-safe.
class VYX_OBJECTS_API AMemoryMonitor
{
public:
    // Bytes of device memory the devices hold.
    int64_t UsedDeviceMemory() const { return mDevice.load(std::memory_order_relaxed); }
    // Resident bytes of the process (0 when the system does not tell).
    int64_t UsedSystemMemory() const;
    // Used over available, in [0, 1]; 0 while the limit is unknown.
    float DeviceMemoryPressure() const;
    float SystemMemoryPressure() const;

    // A device took or gave back device memory.
    void DeviceMemoryAllocated(int64_t bytes) { mDevice.fetch_add(bytes, std::memory_order_relaxed); }
    void DeviceMemoryFreed(int64_t bytes) { mDevice.fetch_sub(bytes, std::memory_order_relaxed); }
    // The device memory there is to use (0: unknown), as a device reports it.
    int64_t DeviceMemoryLimit() const { return mDeviceLimit.load(std::memory_order_relaxed); }
    void DeviceMemoryLimit(int64_t bytes) { mDeviceLimit.store(bytes > 0 ? bytes : 0, std::memory_order_relaxed); }

private:
    std::atomic<int64_t> mDevice{0};
    std::atomic<int64_t> mDeviceLimit{0};
};
} // namespace Vyx::Objects
