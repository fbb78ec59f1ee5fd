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
class ABaseRenderState;
class AVirtualDevice;

// The named render states of one device (shared objects; the cache holds them).
// Known names: "ZAlways", "ZOff", "ZLessNoW", "ZLessEqualNoW", "FillNoCull",
// "FillNoCullScissor", "FillCullCCW", "FillCullFront", "FillNoZNoBlendNoCull",
// "FillZNoBlendCullCCW", "FillZBlendOverCullCCW", "FillZBlendOverCullCW", "ColorOff",
// "ColorOn", "BlendOff", "BlendOver", "BlendAdd", "BlendMultOver".
class VYX_DEVICES_API RenderStateCache
{
public:
    RenderStateCache() = default;
    ~RenderStateCache();
    RenderStateCache(const RenderStateCache&) = delete;
    RenderStateCache& operator=(const RenderStateCache&) = delete;

    // The state of that name, or null (reported) for an unknown name.
    ABaseRenderState* Acquire(Vyx::Objects::UString* name);
    // Adds or replaces a state under its name.
    bool Add(ABaseRenderState* state);

private:
    std::mutex mLock;
    std::vector<ABaseRenderState*> mStates;
};

// A named state of a device's cache (the system's cache without a device).
VYX_DEVICES_API ABaseRenderState* AcquireRenderState(AVirtualDevice* device, Vyx::Objects::UString* name);
VYX_DEVICES_API ABaseRenderState* AcquireRenderState(Vyx::Objects::UString* name);

} // namespace Vyx::Devices
