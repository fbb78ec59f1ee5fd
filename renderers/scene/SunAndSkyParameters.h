#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// The settings of the physical sky model, in the order in which they feed
// the sky fragments' parameters "physicalSkyOn" to "physicalSkyYIsUp".
class VYX_GRAPHICS_API SunAndSkyParameters : public Objects::ARefCounted,
                                             public Objects::NetObjectCountImpl<SunAndSkyParameters>
{
public:
    SunAndSkyParameters() = default;
    SunAndSkyParameters(const SunAndSkyParameters& other) = default;
    SunAndSkyParameters& operator=(const SunAndSkyParameters& other) = default;
    ~SunAndSkyParameters() override = default;

    bool on = true;
    float multiplier = 1.0f;
    vec4<float> rgbUnitConversion{0.000667f, 0.000667f, 0.000667f, 1.0f};
    float haze = 0.5f;
    float redBlueShift = 0.0f;
    float saturation = 1.0f;
    float horizonHeight = 0.001f;
    float horizonBlur = 0.1f;
    vec4<float> groundColor{0.4f, 0.4f, 0.4f, 1.0f};
    vec4<float> nightColor{0.0f, 0.0f, 0.0f, 1.0f};
    vec3<float> sunDirection{0.3f, 0.229271f, 0.418882f};
    float sunDiskIntensity = 1.0f;
    float sunDiskScale = 4.0f;
    float sunGlowIntensity = 1.0f;
    vec4<float> sunColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool yIsUp = true;

    VYX_NET_OBJECT_COUNT(SunAndSkyParameters);
};
} // namespace Graphics
} // namespace Vyx
