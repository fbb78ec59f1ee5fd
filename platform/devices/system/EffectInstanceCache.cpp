/*
 * Keeps one effect instance per interned name in a list that is searched under a lock, with a
 * reference held on each entry until it is replaced or the cache is destroyed.
 */
#include "platform/devices/system/EffectInstanceCache.h"

#include "platform/devices/effects/EffectInstance.h"

namespace Vyx::Devices
{

EffectInstanceCache::~EffectInstanceCache()
{
    for (EffectInstance* i : mInstances)
        i->ReleaseRef();
}

// The pointer comes back without a reference added for the caller, so a later Add under the same
// name may release the instance.
EffectInstance* EffectInstanceCache::Acquire(Vyx::Objects::UString* name) const
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    for (EffectInstance* i : mInstances)
        if (i->Name() == name)
            return i;
    return nullptr;
}

EffectInstance* EffectInstanceCache::Acquire(EffectInstance* instance)
{
    if (!instance || !instance->Name())
        return nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    for (EffectInstance* i : mInstances)
        if (i->Name() == instance->Name())
            return i;
    try
    {
        mInstances.push_back(instance);
    }
    catch (...)
    {
        // Out of memory: the instance is not shared.
        return nullptr;
    }
    // Counted only after push_back has succeeded, so the failure path has no reference to give
    // back.
    instance->AddRef();
    return instance;
}

bool EffectInstanceCache::Add(EffectInstance* instance)
{
    if (!instance || !instance->Name())
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    for (EffectInstance*& i : mInstances)
        if (i->Name() == instance->Name())
        {
            // The new reference comes before the release, so storing the instance that is already
            // held cannot destroy it.
            instance->AddRef();
            i->ReleaseRef();
            i = instance;
            return true;
        }
    try
    {
        mInstances.push_back(instance);
    }
    catch (...)
    {
        // Out of memory: not stored.
        return false;
    }
    instance->AddRef();
    return true;
}

int EffectInstanceCache::Count() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return int(mInstances.size());
}

} // namespace Vyx::Devices
