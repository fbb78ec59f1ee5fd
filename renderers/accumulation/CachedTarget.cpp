/*
 * Lends out render targets from a device's target cache and gives them back when the holder is
 * destroyed. Acquire takes the target and wraps it, and the destructor releases it through the
 * same device.
 */
#include "renderers/accumulation/CachedTarget.h"

#include <new>

#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"

namespace Vyx
{
namespace Graphics
{
CachedTarget::CachedTarget(Devices::AVirtualDevice* device, Devices::ATarget* target)
    : mDevice(device), mTarget(target)
{
}

CachedTarget* CachedTarget::Acquire(Devices::AVirtualDevice& device, int width, int height,
                                    Objects::EFormat format, int multisampleType)
{
    Devices::TargetCache& cache = device.Caches().Targets();
    Devices::ATarget* target = cache.AcquireTarget(width, height, format, multisampleType, 0);
    if (!target)
        return nullptr;
    auto* held = new (std::nothrow) CachedTarget(&device, target);
    // Without a holder no destructor would return the target, so it goes back here and the caller
    // gets null.
    if (!held)
        cache.Release(target);
    return held;
}

CachedTarget::~CachedTarget()
{
    if (mTarget && mDevice)
        mDevice->Caches().Targets().Release(mTarget.Get());
    mTarget = nullptr;
}

bool CachedTarget::Matches(int width, int height, Objects::EFormat format, int multisampleType) const
{
    const Devices::ATarget* t = mTarget.Get();
    // A request for 0 samples compares as 1, so it matches a target whose SampleCount() is 1.
    const int samples = multisampleType < 1 ? 1 : multisampleType;
    return t && t->Width() == width && t->Height() == height && t->Format() == format &&
           t->SampleCount() == samples;
}
} // namespace Graphics
} // namespace Vyx
