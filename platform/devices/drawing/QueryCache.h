#pragma once

#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
class ADeviceQuery;
class AVirtualDevice;

// Queries of one device, reused after release.
class VYX_DEVICES_API QueryCache
{
public:
    explicit QueryCache(AVirtualDevice* device) : mDevice(device) {}
    ~QueryCache();
    QueryCache(const QueryCache&) = delete;
    QueryCache& operator=(const QueryCache&) = delete;

    ADeviceQuery* Acquire();
    void Release(ADeviceQuery* query);
    // Queries acquired and not released.
    int Outstanding() const;

private:
    AVirtualDevice* mDevice;
    mutable std::mutex mLock;
    std::vector<ADeviceQuery*> mQueries;
};

} // namespace Vyx::Devices
