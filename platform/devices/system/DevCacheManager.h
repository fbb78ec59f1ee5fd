#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/drawing/QueryCache.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/EffectInstanceCache.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/objects/Formats.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class ATarget;
class AVertexFormat;

// The caches of one device (or of the system, for objects without a device).
class VYX_DEVICES_API DevCacheManager
{
public:
    explicit DevCacheManager(AVirtualDevice* device);
    EffectCache& Effects() { return mEffects; }
    BufferCache& Buffers() { return mBuffers; }
    TargetCache& Targets() { return mTargetCache; }
    QueryCache& Queries() { return mQueries; }
    RenderStateCache& RenderStates() { return mRenderStates; }
    SamplerStateCache& SamplerStates() { return mSamplers; }
    TextureCache& Textures() { return mTextures; }
    EffectInstanceCache& EffectInstances() { return mEffectInstances; }
    // Canonical vertex formats (shared by every cache of the process).
    static AVertexFormat* Format(uint32_t formatBits);

private:
    EffectCache mEffects;
    BufferCache mBuffers;
    TargetCache mTargetCache;
    QueryCache mQueries;
    RenderStateCache mRenderStates;
    SamplerStateCache mSamplers;
    TextureCache mTextures;
    EffectInstanceCache mEffectInstances;
};

// A target of the device's target cache (null without a device).
VYX_DEVICES_API ATarget* AcquireTarget(AVirtualDevice* device, int width, int height,
                                       Vyx::Objects::EFormat format, int samples = 1, int quality = 0,
                                       int = 1, bool = false, int = 0, bool = false, bool = false,
                                       bool paging = false);

} // namespace Vyx::Devices
