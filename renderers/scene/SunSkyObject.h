#pragma once

#include "platform/devices/schemes/BasicLightProperties.h"
#include "renderers/scene/SunAndSkyParameters.h"

namespace Vyx
{
namespace Graphics
{
// A scene's physical sun and sky: its settings, and the sun light and the
// sky colour of the last update. Setters only store; Update turns the sun
// direction into a directional light coloured by a spectral model of
// sunlight through the atmosphere, and computes the sky colour at the zenith
// from an analytic daylight model (Perez luminance distribution).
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
    // A copy of the sun light of the last update.
    Devices::BasicLightProperties SunProperties() const { return mSunLight; }
    // Recomputes the sun light, the sky colour and the ambient colour.
    void Update();

    // The colour of sunlight at zenith angle theta (radians) through an
    // atmosphere of turbidity offset p, divided by `divisor`; black below the
    // horizon unless `belowHorizon`, which lights it as at a third of the
    // angle past the horizon.
    static vec3<float> SpectralSunColor(float theta, float turbidityOffset, float divisor, bool belowHorizon);
    // The daylight sky colour towards the zenith for these settings.
    static vec3<float> ZenithSkyColor(const SunAndSkyParameters& parameters);

private:
    float mAmbientIntensity = 0.0f;
    float mSunIntensity = 1.0f;
    bool mEnabled = true;
    Devices::BasicLightProperties mSunLight;
    SunAndSkyParameters mParameters;
    vec3<float> mSkyColor{0.0f, 0.0f, 0.0f};
    bool mBelowHorizon = false;
};
} // namespace Graphics
} // namespace Vyx
