#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Devices
{
class AFragment;
}
namespace Graphics
{
// The settings of the physical sky model, in the order in which they feed
// the sky fragments' parameters "physicalSkyOn" to "physicalSkyYIsUp".
class VYX_GRAPHICS_API SunAndSkyParameters : public Objects::ARefCounted,
                                             public Objects::NetObjectCountImpl<SunAndSkyParameters>
{
public:
    SunAndSkyParameters() = default;
    // A new record (its own count) with the other's settings.
    SunAndSkyParameters(const SunAndSkyParameters& other);
    // Copies every setting but the fourth unit-conversion component, which
    // carries no meaning (1 in every record made here).
    SunAndSkyParameters& operator=(const SunAndSkyParameters& other);
    ~SunAndSkyParameters() override = default;

    // Whether every setting equals the other's (floats by value, so NaN never
    // does), the fourth unit-conversion component aside.
    bool IsEqual(const SunAndSkyParameters& other) const;
    // Writes the settings, in the order of the members, into the fragment's
    // inputs "physicalSkyOn" to "physicalSkyYIsUp"; false at the first input
    // the fragment lacks (those before it keep their new values).
    bool ApplyParameters(Devices::AFragment* fragment) const;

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
