#pragma once

#include "foundation/Export.h"
#include "platform/devices/textures/EXRHandler.h"
#include "platform/devices/textures/TextureFunction.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/StringBuilder.h"
#include "renderers/scene/SunAndSkyParameters.h"

namespace Vyx
{
namespace Graphics
{
// The physical sky as a texture function ("SunAndSky", type 2): the colour
// seen in a direction, from the Preetham daylight model (Perez distribution,
// zenith luminance and chromaticity, the sun's attenuation through the air),
// with a sun disk and glow, a ground below a blurred horizon, a night colour,
// saturation and red-blue controls, a unit conversion and, when an OpenEXR
// image is given, the image's colour at the sky's luminance. Everything that
// does not depend on the direction is computed by the constructor; Evaluate
// may be called from several threads at once.
class VYX_GRAPHICS_API SunAndSkyTexture : public Devices::ATextureFunction
{
public:
    static constexpr int kFunctionType = 2;

    SunAndSkyTexture(const SunAndSkyParameters& parameters, bool drawSunDisk,
                     const Objects::KString* exrPath = nullptr);
    ~SunAndSkyTexture() override;

    vec4<float> Evaluate(const vec3<float>& direction) const override;
    SunAndSkyParameters& Parameters() { return mParameters; }
    // Offers no cache key: writes nothing and answers false.
    bool CreateKey(Objects::StringBuilder&) const { return false; }
    // Whether the sky image was read.
    bool ImageLoaded() const { return mExrLoaded; }

private:
    vec3<float> ModelFrame(const vec3<float>& d) const;
    vec4<float> SkyRadiance(const vec3<float>& sun, const vec3<float>& view) const;
    vec3<float> SunColour(const vec3<float>& sun) const;
    vec3<float> SampleImage(float u, float v) const;

    SunAndSkyParameters mParameters;
    float mCosSunDiskRadius = 0;
    float mSunFade = 1;
    vec3<float> mSunDir{0, 0, 1};
    float mTurbidity = 2;
    vec4<float> mAverageSky{0, 0, 0, 0};
    float mEffectiveSunDiskScale = 0;
    Devices::EXRHandler mExr;
    bool mExrLoaded = false;
};
} // namespace Graphics
} // namespace Vyx
