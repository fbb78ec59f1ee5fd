/*
 * Feeds sky, tone mapping and bloom settings into the renderer's fragments. UpdateSkyEnvMap
 * compares the sun and sky state with the snapshot in mLastSky and redraws the sky cube's six
 * faces only on a difference, creating the cube on first use. UpdateToneMappingParams turns
 * exposure and white point into inputs for the forward tone mappers and for the inverse one, so
 * both directions must be derived from the same values. UpdateBloomParams fills in a fixed blur
 * kernel.
 */
#include "illumination/GIRenderer.h"

#include <algorithm>
#include <cmath>

#include "illumination/FragmentInputs.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "renderers/scene/VyxScene.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
namespace In = FragmentInputs;

namespace
{
constexpr int kSkySize = 512;

// The colour of a black body at `kelvin`, each channel in [0, 1] times
// `intensity` (a fit of the Planckian locus in sRGB primaries, white near
// 6600 K).
vec3<float> KelvinToRGB(float kelvin, float intensity)
{
    // The clamp keeps t between 10 and 400, the range the formulas below are used for.
    const double t = std::clamp(double(kelvin), 1000.0, 40000.0) / 100.0;
    double r, g, b;
    if (t <= 66.0)
    {
        r = 255.0;
        g = 99.4708025861 * std::log(t) - 161.1195681661;
        // The cut at 19 keeps the logarithm away from t = 10, where its argument would be 0. It
        // leaves no visible step, since the formula gives about -0.7 at t = 19 and would be
        // clamped to 0 anyway.
        b = t <= 19.0 ? 0.0 : 138.5177312231 * std::log(t - 10.0) - 305.0447927307;
    }
    else
    {
        r = 329.698727446 * std::pow(t - 60.0, -0.1332047592);
        g = 288.1221695283 * std::pow(t - 60.0, -0.0755148492);
        b = 255.0;
    }
    // The fits can leave the byte range, so they are clamped before scaling. At 6600 K green comes
    // out near 255.6 and is cut to 255, while blue is about 252.5, giving roughly (1, 1, 0.99) at
    // intensity 1.
    auto unit = [intensity](double v) { return static_cast<float>(std::clamp(v, 0.0, 255.0) / 255.0) * intensity; };
    return {unit(r), unit(g), unit(b)};
}
} // namespace

// Leaves mSkyMap null when there is no device or the cube is invalid, which makes UpdateSkyEnvMap
// try again on its next call.
void GIRenderer::CreateSkyTextures()
{
    Devices::AVirtualDevice* device = mDrawContext->VirtualDevice();
    Objects::AutoPtr<Devices::ASimpleTexture> cube = new Devices::ASimpleTexture(
        Devices::eRasterKindCube, kSkySize, kSkySize, 1, Objects::EFORMAT_R16G16B16A16_FLOAT);
    if (!device || !cube->IsValid())
        return;
    mSkyMap = new Devices::TextureInstance(
        cube.Get(), device->Caches().SamplerStates().Acquire(Objects::Intern(u"LinearClamp")));
    static const vec3<float> directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The two Y faces need an up vector along Z, because Y would be parallel to their view
    // direction and give no usable view matrix.
    static const vec3<float> ups[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    // A field of view of 90 degrees at aspect 1 makes the six views meet at the cube's edges
    // without gap or overlap.
    const float quarterTurn = 1.5707963f;
    for (int face = 0; face < 6; ++face)
    {
        mSkyFaceTargets[face] = cube->Target(0, face);
        mSkyFaceCameras[face] = new Devices::ARenderCamera(
            new Objects::SharedMatrix(
                Objects::ADevMatrix::ComputeViewMatrix({0.0f, 0.0f, 0.0f}, directions[face], ups[face])),
            new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(quarterTurn, 1.0f, 0.1f, 100.0f, true)));
    }
}

// Needs a scene that has a sun-sky object, as it is read before anything else is checked.
void GIRenderer::UpdateSkyEnvMap(ScriptInterpreter& interpreter)
{
    SunSkyObject* sunSky = mScene->SunSky();
    const vec3<float> d = sunSky->SunProperties().Direction();
    const vec4<float> g = sunSky->GroundColor();
    const bool yUp = sunSky->IsYUp();
    const bool enabled = sunSky->Enable();
    const bool physical = mParameters.enablePhysicalSky;
    const LastSky& last = mLastSky;
    // Computed before the cube is created, so a missing cube counts as a change and a new one is
    // drawn in the same call. The comparison is exact, and the ground colour's alpha is left out
    // because the fragment is given 1 in its place.
    const bool dirty = !mSkyMap || d.x != last.direction[0] || d.y != last.direction[1] ||
                       d.z != last.direction[2] || g.x != last.ground[0] || g.y != last.ground[1] ||
                       g.z != last.ground[2] || yUp != last.yUp || physical != last.physical ||
                       enabled != last.enabled;
    if (!mSkyMap)
        CreateSkyTextures();
    if (!dirty || !mSkyMap)
        return;
    Devices::AFragment* sky = Fragment(eGISkyGraph);
    // The direction is passed on reversed: a sun direction of (0, -1, 0) arrives as (0, 1, 0).
    In::Float3(sky, u"physicalSkySunDirection", -d.x, -d.y, -d.z);
    In::Float4(sky, u"physicalSkyGroundColor", g.x, g.y, g.z, 1.0f);
    In::Bool(sky, u"physicalSkyOn", enabled);
    In::Bool(sky, u"viewIndependentGround", true);
    In::Bool(sky, u"physicalSkyYIsUp", yUp);
    In::Bool(sky, u"physicalSkyIlluminance", !physical);
    // Without a sky fragment nothing is drawn and the snapshot stays old, and the first face that
    // fails ends the loop.
    bool drawn = sky != nullptr;
    for (int face = 0; face < 6 && drawn; ++face)
    {
        In::Target(sky, u"final", mSkyFaceTargets[face].Get());
        In::Camera(sky, u"camera", mSkyFaceCameras[face].Get());
        drawn = interpreter.RenderFragment(sky);
    }
    // Unbinds the last face whether or not drawing succeeded, so the fragment does not keep
    // pointing at the cube. The counter below therefore counts attempts, not finished cubes.
    In::Target(sky, u"final", nullptr);
    ++mSkyRenders;
    // A cube that failed to draw is drawn again next frame.
    if (!drawn)
        return;
    // Reached only after all six faces are drawn, so the snapshot describes what the cube really
    // holds. A new input to the sky must be added both here and to the dirty test, or changing it
    // will not refresh the cube.
    mLastSky.direction[0] = d.x;
    mLastSky.direction[1] = d.y;
    mLastSky.direction[2] = d.z;
    mLastSky.ground[0] = g.x;
    mLastSky.ground[1] = g.y;
    mLastSky.ground[2] = g.z;
    mLastSky.yUp = yUp;
    mLastSky.physical = physical;
    mLastSky.enabled = enabled;
}

void GIRenderer::UpdateToneMappingParams()
{
    const GIParameters& p = mParameters;
    // With automatic exposure the user's exposure value and cm2 factor are ignored in favour of
    // fixed ones.
    const float ev = p.automaticExposure ? 14.0f : p.exposureValue;
    const float cm2 = p.automaticExposure ? 1500.0f : p.cm2Factor;
    // Solves the exposure equation for the shutter as a reciprocal time; 256 is the square of the
    // f-number 16 set below, so the two must change together. An exposure value of 14 gives 16384
    // / 256 = 64, that is 1/64 s.
    const float shutter = std::pow(2.0f, ev) / 256.0f;
    const vec3<float> w = KelvinToRGB(p.whitePoint, 1.0f);
    const bool tile = mRenderMode == eModeTile;

    // Tile mode uses the fixed tone mapper even with automatic exposure; it then reads its
    // exposure from the shared 1x1 target bound further down.
    Devices::AFragment* forward = Fragment(p.automaticExposure && !tile ? eGIAutoToneMap : eGIToneMap);
    In::Bool(forward, u"active", true);
    In::Float(forward, u"film_iso", 100.0f);
    In::Float(forward, u"camera_shutter", shutter);
    In::Float(forward, u"f_number", 16.0f);
    In::Float(forward, u"phototone_gamma", p.gamma);
    In::Float(forward, u"crush_blacks", p.crushBlacks);
    In::Float(forward, u"burn_highlights", p.burnHighlights);
    In::Float(forward, u"saturation", p.saturation);
    In::Float4(forward, u"whitepoint", w.x, w.y, w.z, 1.0f);
    In::Float(forward, u"cm2_factor", cm2);
    In::Bool(forward, u"gamma_only", !p.enableToneMapping);

    if (Devices::AFragment* automatic = Fragment(eGIAutoToneMap))
    {
        Devices::AVirtualDevice* device = mDrawContext->VirtualDevice();
        // Acquired once and then kept in mTileState, since the automatic fragment and, in tile
        // mode, the fixed one must refer to the same texture.
        if (!mTileState->exposureTarget && device)
            mTileState->exposureTarget =
                device->Caches().Targets().AcquireTarget(1, 1, Objects::EFORMAT_R32G32B32A32_FLOAT, 1);
        In::Target(automatic, u"autoexposeTarget", mTileState->exposureTarget.Get());
        In::Bool(automatic, u"hasAlpha", !p.enablePhysicalSky);
        In::Float(automatic, u"minLuminance", 0.003921569f);
        In::Float(automatic, u"maxLuminance", 1.0f);
        In::Bool(automatic, u"modifySize", true);
        In::Bool(automatic, u"calcuScaleFactor", true);
    }
    if (Devices::AFragment* fixed = Fragment(eGIToneMap))
    {
        const bool fromExposure = tile && p.automaticExposure;
        In::Bool(fixed, u"hasAlpha", !p.enablePhysicalSky);
        In::Bool(fixed, u"camera_shutter_from_exposure", fromExposure);
        // Null is bound when the exposure is not taken from the texture, which clears a binding
        // left from an earlier mode.
        In::Target(fixed, u"exposure_texture", fromExposure ? mTileState->exposureTarget.Get() : nullptr);
    }
    if (Devices::AFragment* inverse = Fragment(eGIInverseToneMap))
    {
        const float b = p.burnHighlights;
        // A white point can have a zero channel, as blue is at 1900 K and below; such a channel
        // gets the factor 1 instead of a division by zero.
        auto reciprocal = [](float c) { return c > 0.0f ? 1.0f / c : 1.0f; };
        const float luminance = 0.2126f * w.x + 0.7152f * w.y + 0.0722f * w.z;
        const float scale = luminance > 0.0f ? 1.0f / luminance : 1.0f;
        In::Bool(inverse, u"active", true);
        // One more exposure step doubles the shutter value and so halves this factor. With the
        // automatic values, 64 and 1500, it comes to about 0.101.
        In::Float(inverse, u"exposure", (100.0f / shutter) * 0.16981132f * cm2 / 3942.4f);
        In::Float(inverse, u"crush_blacks", 0.0f);
        // The inverse takes the reciprocal, so 0.25 becomes 4; a large finite number stands in for
        // the infinite one at 0.
        In::Float(inverse, u"burn_highlights_inv", b > 0.0f ? 1.0f / b : 100000.0f);
        In::Float(inverse, u"saturation", p.saturation);
        In::Float3(inverse, u"white_color", reciprocal(w.x) * scale, reciprocal(w.y) * scale,
                   reciprocal(w.z) * scale);
        In::Float(inverse, u"phototone_gamma", p.gamma);
        In::Bool(inverse, u"gamma_only", !p.enableToneMapping);
    }
}

void GIRenderer::UpdateBloomParams()
{
    Devices::AFragment* bloom = Fragment(eGIBloom);
    if (!bloom)
        return;
    // A Gaussian of deviation 2 over nine texels of the eleven, scaled to
    // a fifth of the light it spreads.
    constexpr float weight = 0.2f;
    constexpr int radius = 4;
    constexpr float sigma = 2.0f;
    float weights[11];
    for (int i = 0; i < 11; ++i)
    {
        const float x = static_cast<float>(i - radius);
        // The factor 2.5066283 is the square root of 2 pi, which normalises the Gaussian. The peak
        // sits at index 4 with about 0.04 and falls to about 0.0054 at indices 0 and 8.
        weights[i] = std::exp(-(x * x) / (2.0f * sigma * sigma)) * weight / (sigma * 2.5066283f);
    }
    if (Devices::AParameter* array = In::Find(bloom, u"gaussArrayBloom"))
        array->AsFloatArray(weights, 11);
    // Must be the same radius that centred the weights above, or the kernel would be read off its
    // peak.
    In::Int(bloom, u"gaussBlurRadiusBloom", radius);
    In::Float(bloom, u"brightThreshold", 0.0f);
    In::Float3(bloom, u"maxBrightValue", 50.0f, 50.0f, 50.0f);
    In::Bool(bloom, u"useHDR", true);
    In::Bool(bloom, u"level2Bloom", true);
    In::Bool(bloom, u"level3Bloom", true);
    In::Bool(bloom, u"level4Bloom", false);
}
} // namespace Graphics
} // namespace Vyx
