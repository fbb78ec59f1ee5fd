#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/devices/DeviceTypes.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class ATarget;
} // namespace Devices

namespace Graphics
{
// The settings of a global-illumination frame; a plain record, copied
// member-wise.
struct VYX_GRAPHICS_API GIParameters
{
    bool enableVoxelConeTracing = true;
    bool enableShadows = true;
    // Untiled frames reuse the last voxels and do not force shadow maps.
    bool keepGlobalIllumination = false;
    bool enableSMAA = true;
    bool enableBloom = true;
    bool enableSSAO = true;
    bool enablePhysicalSky = true;
    bool enableToneMapping = true;
    bool automaticExposure = true;
    float gamma = 2.2f;
    float burnHighlights = 1.0f;
    float crushBlacks = 0.0f;
    // Shutter 2^EV / 256.
    float exposureValue = 14.0f;
    // White-point temperature in kelvin.
    float whitePoint = 6500.0f;
    float saturation = 1.0f;
    float cm2Factor = 1500.0f;
    float shadowDensity = 1.0f;
    // Not owned.
    Devices::ATarget* finalTarget = nullptr;
    Devices::ATarget* depthStencilTarget = nullptr;
    Devices::ADrawContext* hostDrawContext = nullptr;
    // 0 to 2; kRecommendedQuality asks for the recommended quality.
    int quality = 1;

    static constexpr int kRecommendedQuality = 3;

    // The parameters in force after a host asks for `given`: quality 3 becomes
    // the recommended quality, and quality 0 turns voxel cone tracing off.
    static GIParameters Resolve(const GIParameters& given, int recommendedQuality);
    // The multisample type a width x height image affords with the memory the
    // device library's memory-query handler reports (query 0): one sample per
    // pixel up to 2560 MiB, then 2, 4 or 8 as the rest affords 2, 4 or 8 times
    // 20 copies of an 8-byte-per-pixel image. Sizes are multiplied in 64 bits.
    static Devices::EMultiSampleType GetMSAASetting(int width, int height);
};

// The quality the device's memory recommends.
struct VYX_GRAPHICS_API GIRecommendedParameters
{
    int quality = 1;

    // Quality from the memory the memory-query handler reports for query 0:
    // more than 4 GiB 2, more than 2 GiB 1, more than 1 GiB 0; otherwise the
    // quality stays as it is.
    void FromDeviceMemory();
};
} // namespace Graphics
} // namespace Vyx
