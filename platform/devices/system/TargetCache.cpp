/*
 * Hands out render targets by size, format and sample count, reusing a released one before making
 * another. The list holds one reference to each target, in use or not, and mInCache tells the two
 * apart. Release only sets that flag; FreeUnused later lets go of free targets that nobody else
 * references. One mutex guards the list and the flag changes made here.
 */
#include "platform/devices/system/TargetCache.h"

#include <string>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx::Devices
{

TargetCache::~TargetCache()
{
    for (ATarget* t : mTargets)
        t->ReleaseRef();
}

ATarget* TargetCache::AcquireTarget(int width, int height, Vyx::Objects::EFormat format, int multisampleType,
                                    int)
{
    if (width <= 0 || height <= 0)
    {
        const std::string asked = "the width and height must be positive; asked for " +
                                  std::to_string(width) + " x " + std::to_string(height);
        Sys::Error("(AcquireTarget: Invalid size)", asked.c_str());
        return nullptr;
    }
    // Negative types, 0 and 1 all mean one sample, so such requests can share targets.
    const int samples = multisampleType < 1 ? 1 : multisampleType;
    std::lock_guard<std::mutex> guard(mLock);
    for (ATarget* t : mTargets)
        if (t->mInCache && t->Width() == width && t->Height() == height && t->Format() == format &&
            t->SampleCount() == samples)
        {
            // Cleared under the lock, so two callers cannot be given the same target.
            t->mInCache = false;
            return t;
        }
    Vyx::Objects::ReturnPtr<ATarget> t =
        Vyx::Objects::MakeShared<ATarget>(mDevice, width, height, format, samples);
    if (t.IsNull())
        return nullptr;
    try
    {
        mTargets.push_back(t.Get());
    }
    catch (...)
    {
        // Out of memory: the new target goes with its only reference.
        return nullptr;
    }
    // The cache keeps the target's reference.
    return t.Detach();
}

void TargetCache::Release(ATarget* target)
{
    std::lock_guard<std::mutex> guard(mLock);
    // The pointer is only compared, so a target that is not listed is ignored.
    for (ATarget* t : mTargets)
        if (t == target)
            t->mInCache = true;
}

void TargetCache::FreeUnused()
{
    std::vector<ATarget*> drop;
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (size_t i = 0; i < mTargets.size();)
        {
            // A count of 1 is the list's own reference; a higher one means somebody still holds
            // the target.
            if (mTargets[i]->mInCache && mTargets[i]->RefCount() <= 1)
            {
                drop.push_back(mTargets[i]);
                mTargets.erase(mTargets.begin() + static_cast<long>(i));
            }
            else
                ++i;
        }
    }
    // Done after the lock is released, so that destroying a target does not run under mLock.
    for (ATarget* t : drop)
        t->ReleaseRef();
}

int TargetCache::Count() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mTargets.size());
}

} // namespace Vyx::Devices
