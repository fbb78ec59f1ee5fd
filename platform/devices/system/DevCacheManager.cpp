/*
 * Gives a device its set of caches and forwards requests for targets to the target cache and for
 * vertex formats to the process-wide FormatCache.
 */
#include "platform/devices/system/DevCacheManager.h"

#include <fstream>
#include <sstream>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

ATarget* AcquireTarget(AVirtualDevice* device, int width, int height, Vyx::Objects::EFormat format,
                       int samples, int quality, int, bool, int, bool, bool, bool paging)
{
    ATarget* target =
        device ? device->Caches().Targets().AcquireTarget(width, height, format, samples, quality) : nullptr;
    // Set on each call, false included, so a target that comes back from the cache does not keep
    // the flag of an earlier request.
    if (target)
        target->Paging(paging);
    return target;
}

// Members go in reverse order of declaration, so the instance cache releases its references before
// the effect cache does.
DevCacheManager::DevCacheManager(AVirtualDevice* device)
    : mEffects(device), mTargetCache(device), mQueries(device)
{
}

AVertexFormat* DevCacheManager::Format(uint32_t bits)
{
    return FormatCache::Acquire(bits);
}

} // namespace Vyx::Devices
