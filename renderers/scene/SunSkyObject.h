#pragma once

#include "renderers/scene/SunAndSkyParameters.h"

namespace Vyx
{
namespace Graphics
{
// A scene's physical sun and sky: its settings and the sky colour of the
// last update. Setters only store. (The spectral sun and the daylight sky
// model that Update computes come with the scene renderers.)
class VYX_GRAPHICS_API SunSkyObject
{
public:
    SunSkyObject();
    SunSkyObject(const SunSkyObject& other) = default;
    SunSkyObject& operator=(const SunSkyObject& other) = default;

    bool Enable() const { return mEnabled; }
    void Enable(bool on) { mEnabled = on; }
    float SunIntensity() const { return mSunIntensity; }
    void SunIntensity(float v) { mSunIntensity = v; }
    float AmbientIntensity() const { return mAmbientIntensity; }
    void AmbientIntensity(float v) { mAmbientIntensity = v; }
    void SunDirection(const vec3<float>& d) { mParameters.sunDirection = d; }
    vec3<float> SunDirection() const { return mParameters.sunDirection; }
    void GroundColor(const vec4<float>& c) { mParameters.groundColor = c; }
    vec4<float> GroundColor() const { return mParameters.groundColor; }
    void IsYUp(bool on) { mParameters.yIsUp = on; }
    bool IsYUp() const { return mParameters.yIsUp; }
    void enableLightIfSunBelowHorizon(bool on) { mBelowHorizon = on; }
    bool enableLightIfSunBelowHorizon() const { return mBelowHorizon; }
    // The sky colour of the last update when enabled, else black.
    vec3<float> SkyColor() const { return mEnabled ? mSkyColor : vec3<float>{0.0f, 0.0f, 0.0f}; }
    const SunAndSkyParameters& Parameters() const { return mParameters; }

private:
    float mAmbientIntensity = 0.0f;
    float mSunIntensity = 1.0f;
    bool mEnabled = true;
    SunAndSkyParameters mParameters;
    vec3<float> mSkyColor{0.0f, 0.0f, 0.0f};
    bool mBelowHorizon = false;
};
} // namespace Graphics
} // namespace Vyx
