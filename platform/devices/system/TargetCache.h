#pragma once

#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class ATarget;

// Targets of one device: the same description gives back a released target.
class VYX_DEVICES_API TargetCache
{
public:
    explicit TargetCache(AVirtualDevice* device) : mDevice(device) {}
    ~TargetCache();
    TargetCache(const TargetCache&) = delete;
    TargetCache& operator=(const TargetCache&) = delete;

    // A target of the size and format (reused when one is free); null for a size
    // of 0 or below, reported as "(AcquireTarget: Invalid size)".
    ATarget* AcquireTarget(int width, int height, Vyx::Objects::EFormat format, int multisampleType = 1,
                           int quality = 0);
    // Gives a target back for reuse.
    void Release(ATarget* target);
    // Drops the targets nobody uses.
    void FreeUnused();
    int Count() const;

private:
    AVirtualDevice* mDevice;
    mutable std::mutex mLock;
    std::vector<ATarget*> mTargets;
};

} // namespace Vyx::Devices
