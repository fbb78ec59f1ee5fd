#pragma once

#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{

// Sampler states shared by settings and by name ("PointClamp", "LinearClamp",
// "LinearWrap" are known).
class VYX_DEVICES_API SamplerStateCache
{
public:
    SamplerStateCache() = default;
    ~SamplerStateCache();
    SamplerStateCache(const SamplerStateCache&) = delete;
    SamplerStateCache& operator=(const SamplerStateCache&) = delete;

    ASamplerState* Acquire(ETextureFilter filter, ETextureAddress address);
    // The shared state equal to a state.
    ASamplerState* Acquire(const ASamplerState* state);
    ASamplerState* Acquire(Vyx::Objects::UString* name);

private:
    ASamplerState* Find(ETextureFilter filter, ETextureAddress u, ETextureAddress v, ETextureAddress w,
                        bool srgb = false, bool multisampled = false, Vyx::Objects::UString* name = nullptr,
                        float bias = 0.0f);
    std::mutex mLock;
    std::vector<ASamplerState*> mStates;
};

class AVirtualDevice;

// A sampler state of a device's cache (the system's without a device) by name
// ("PointClamp", "LinearClamp", "LinearWrap", "TextLinearSamplerState", or the
// name a state with settings was shared under), or the cached state equal to
// a state; null when none.
VYX_DEVICES_API ASamplerState* AcquireSamplerState(AVirtualDevice* device, Vyx::Objects::UString* name);
VYX_DEVICES_API ASamplerState* AcquireSamplerState(AVirtualDevice* device, const ASamplerState* state);

} // namespace Vyx::Devices
