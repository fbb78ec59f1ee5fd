#pragma once

#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Devices
{
class EffectInstance;

// Effect instances shared by interned name. The cache holds a reference on each.
class VYX_DEVICES_API EffectInstanceCache
{
public:
    EffectInstanceCache() = default;
    ~EffectInstanceCache();
    EffectInstanceCache(const EffectInstanceCache&) = delete;
    EffectInstanceCache& operator=(const EffectInstanceCache&) = delete;

    // The instance stored under a name, or null.
    EffectInstance* Acquire(Vyx::Objects::UString* name) const;
    // The instance stored under the instance's name; the instance itself,
    // stored, when there is none. Null for an unnamed instance or when out of memory.
    EffectInstance* Acquire(EffectInstance* instance);
    // Stores an instance under its name, replacing one of that name.
    bool Add(EffectInstance* instance);
    int Count() const;

private:
    mutable std::mutex mLock;
    std::vector<EffectInstance*> mInstances;
};

} // namespace Vyx::Devices
