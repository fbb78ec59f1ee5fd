#pragma once

#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class ASamplerState;

// Sampler states shared by settings and by name ("PointClamp", "LinearClamp",
// "LinearWrap" are known).
class VYX_DEVICES_API SamplerStateCache
{
public:
    SamplerStateCache() = default;
    ~SamplerStateCache();
    SamplerStateCache(const SamplerStateCache&) = delete;
    SamplerStateCache& operator=(const SamplerStateCache&) = delete;

    ASamplerState* Acquire(int filter, int address);
    // The shared state equal to a state.
    ASamplerState* Acquire(const ASamplerState* state);
    ASamplerState* Acquire(Vyx::Objects::UString* name);

private:
    ASamplerState* Find(int filter, int u, int v, int w);
    std::mutex mLock;
    std::vector<ASamplerState*> mStates;
};

} // namespace Vyx::Devices
