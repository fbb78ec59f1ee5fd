/*
 * Derives a scene's sun light and ambient sky colour from its sky settings. Update is the entry
 * point: it turns the sun direction into the light's direction and zenith angle, gets the sun's
 * colour by summing a spectrum dimmed by the air, and gets the sky's colour from the daylight
 * model for one fixed view direction. Both colours then mix into the ambient light. The results
 * reflect the settings and intensities at the time Update runs, so later changes need another
 * call.
 */
#include "renderers/scene/SunSkyObject.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vyx
{
namespace Graphics
{
SunSkyObject::SunSkyObject()
{
    // A scene's sky differs from the record's defaults in these settings.
    mParameters.on = true;
    mParameters.multiplier = 0.025f;
    mParameters.rgbUnitConversion = {0.000667f, 0.000667f, 0.000667f, 0.000667f};
    mParameters.haze = 0.0f;
    mParameters.redBlueShift = 0.0f;
    mParameters.saturation = 1.0f;
    mParameters.horizonHeight = 0.0f;
    mParameters.horizonBlur = 0.01f;
    mParameters.groundColor = {0.4f, 0.4f, 0.4f, 1.0f};
    // About 0.137, 0.196 and 0.275, from channel values on a 0 to 255 scale.
    mParameters.nightColor = {35.0f / 255.0f, 50.0f / 255.0f, 70.0f / 255.0f, 1.0f};
    mParameters.sunDiskIntensity = 1.0f;
    mParameters.sunDiskScale = 1.0f;
    mParameters.sunGlowIntensity = 1.0f;
    mParameters.yIsUp = false;
}
} // namespace Graphics
} // namespace Vyx

namespace Vyx
{
namespace Graphics
{
namespace
{
// Wavelength (nm), extraterrestrial solar spectral radiance, ozone, water-vapour
// and mixed-gas absorption, and the CIE 1931 2-degree colour-matching values.
struct SpectralSample
{
    // The table below fills these by position, and all are doubles, so reordering them would
    // compile and silently mix up the columns.
    double lambda, s0, ko, kwa, kg, x, y, z;
};

// Rows step by 10 nm from 380 to 780. The sum over them has no factor for the step, so adding or
// removing rows changes the brightness of the sun. The last three have zero radiance and
// contribute nothing.
constexpr SpectralSample kSpectrum[41] = {
    {380, 16559, 0, 0, 0, 0.0014, 0, 0.0065},         {390, 16233.7, 0, 0, 0, 0.0042, 0.0001, 0.0201},
    {400, 21127.5, 0, 0, 0, 0.0143, 0.0004, 0.0679},  {410, 25888.2, 0, 0, 0, 0.0435, 0.0012, 0.2074},
    {420, 25829.1, 0, 0, 0, 0.1344, 0.004, 0.6456},   {430, 24232.3, 0, 0, 0, 0.2839, 0.0116, 1.3856},
    {440, 26760.5, 0, 0, 0, 0.3483, 0.023, 1.7471},   {450, 29658.3, 0.3, 0, 0, 0.3362, 0.038, 1.7721},
    {460, 30545.4, 0.6, 0, 0, 0.2908, 0.06, 1.6692},  {470, 30057.5, 0.9, 0, 0, 0.1954, 0.091, 1.2876},
    {480, 30663.7, 1.4, 0, 0, 0.0956, 0.139, 0.813},  {490, 28830.4, 2.1, 0, 0, 0.032, 0.208, 0.4652},
    {500, 28712.1, 3, 0, 0, 0.0049, 0.323, 0.272},    {510, 27825, 4, 0, 0, 0.0093, 0.503, 0.1582},
    {520, 27100.6, 4.8, 0, 0, 0.0633, 0.71, 0.0782},  {530, 27233.6, 6.3, 0, 0, 0.1655, 0.862, 0.0422},
    {540, 26361.3, 7.5, 0, 0, 0.2904, 0.954, 0.0203}, {550, 25503.8, 8.5, 0, 0, 0.4334, 0.995, 0.0087},
    {560, 25060.2, 10.3, 0, 0, 0.5945, 0.995, 0.0039}, {570, 25311.6, 12, 0, 0, 0.7621, 0.952, 0.0021},
    {580, 25355.9, 12, 0, 0, 0.9163, 0.87, 0.0017},   {590, 25134.2, 11.5, 0, 0, 1.0263, 0.757, 0.0011},
    {600, 24631.5, 12.5, 0, 0, 1.0622, 0.631, 0.0008}, {610, 24173.2, 12, 0, 0, 1.0026, 0.503, 0.0003},
    {620, 23685.3, 10.5, 0, 0, 0.8544, 0.381, 0.0002}, {630, 23212.1, 9, 0, 0, 0.6424, 0.265, 0},
    {640, 22827.7, 7.9, 0, 0, 0.4479, 0.175, 0},      {650, 22339.8, 6.7, 0, 0, 0.2835, 0.107, 0},
    {660, 21970.2, 5.7, 0, 0, 0.1649, 0.061, 0},      {670, 21526.7, 4.8, 0, 0, 0.0874, 0.032, 0},
    {680, 21097.9, 3.6, 0, 0, 0.0468, 0.017, 0},      {690, 20728.3, 2.8, 1.6, 0, 0.0227, 0.0082, 0},
    {700, 20240.4, 2.3, 2.4, 0, 0.0114, 0.0041, 0},   {710, 19870.8, 1.8, 1.25, 0, 0.0058, 0.0021, 0},
    {720, 19427.2, 1.4, 100, 0, 0.0029, 0.001, 0},    {730, 19072.4, 1.1, 87, 0, 0.0014, 0.0005, 0},
    {740, 18628.9, 1, 6.1, 0, 0.0007, 0.0002, 0},     {750, 18259.2, 0.9, 0.1, 0, 0.0003, 0.0001, 0},
    {760, 0, 0.7, 0.001, 3, 0.0002, 0.0001, 0},       {770, 0, 0.4, 0.001, 0.21, 0.0001, 0, 0},
    {780, 0, 0, 0.06, 0, 0, 0, 0},
};

constexpr float kPi = 3.1415927f;

vec3<float> Normalized(const vec3<float>& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector is returned as it is, since dividing would give NaN.
    if (length == 0.0f)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

struct PerezCoefficients
{
    // a and b shape the change with the height of the view, c, d and e the change with the angle
    // from the sun.
    float a, b, c, d, e;
};

// The Perez distribution at angle gamma from the sun over its value at the zenith.
float PerezRatio(const PerezCoefficients& k, float cosGamma, float gamma, float viewZ, float thetaS, float sunZ)
{
    const float numerator =
        (1.0f + k.c * std::exp(k.d * gamma) + k.e * cosGamma * cosGamma) * (1.0f + k.a * std::exp(k.b / viewZ));
    // At the zenith the view height is 1 and the angle to the sun is the sun's own zenith angle,
    // so b needs no division here. Above, viewZ must not be 0.
    const float denominator =
        (1.0f + k.c * std::exp(k.d * thetaS) + k.e * sunZ * sunZ) * (1.0f + k.a * std::exp(k.b));
    return numerator / denominator;
}

// A cosine folded back into [-1, 1] and its angle.
float FoldedAngle(float& cosGamma)
{
    // Rounding can take the product of two unit vectors just past 1, where acos gives NaN:
    // 1.0000002 becomes 0.9999998. The caller's variable changes too, so cosine and angle still
    // match afterwards.
    if (cosGamma > 1.0f)
        cosGamma = 2.0f - cosGamma;
    return std::acos(cosGamma);
}

// The daylight model for a view and a sun direction, both unit vectors with
// their third component up, and turbidity t.
vec3<float> Daylight(const vec3<float>& v, const vec3<float>& s, float t)
{
    const float thetaS = std::acos(s.z);
    const float chi = (4.0f / 9.0f - t / 120.0f) * (kPi - 2.0f * thetaS);
    const float yz = std::tan(chi) * (4.0453f * t - 4.971f) * 1000.0f - 0.2155f * t + 2.4192f;

    const float dot = v.x * s.x + v.y * s.y + v.z * s.z;
    // Luminance ignores how far a direction lies beyond 90 degrees from the sun, while
    // chromaticity keeps the negative cosine. Each therefore needs its own pair of cosine and
    // angle.
    float cosLum = std::max(dot, 0.0f);
    const float gammaLum = FoldedAngle(cosLum);
    float cosChroma = dot;
    const float gammaChroma = FoldedAngle(cosChroma);

    const PerezCoefficients lum{0.178721f * t - 1.463037f, -0.355402f * t + 0.427494f, -0.022669f * t + 5.325056f,
                                0.120647f * t - 2.577052f, -0.066967f * t + 0.370275f};
    // The square root needs a sun that is not below the horizon; ZenithSkyColor lifts it to at
    // least 0.01 before normalizing.
    const PerezCoefficients cx{-0.019257f * t - (0.29f - 0.09f * std::sqrt(s.z)), -0.066513f * t + 0.000818f,
                               -0.000417f * t + 0.212479f, -0.064097f * t - 0.898875f, -0.003251f * t + 0.045178f};
    const PerezCoefficients cy{-0.016698f * t - 0.260787f, -0.094958f * t + 0.009213f, -0.007928f * t + 0.21023f,
                               -0.04405f * t - 1.653694f, -0.010922f * t + 0.052919f};

    const float th = thetaS, th2 = th * th, th3 = th2 * th;
    const float t2 = t * t;
    const float xz = (0.00165f * th3 - 0.003742f * th2 + 0.002088f * th) * t2 +
                     (-0.029028f * th3 + 0.063773f * th2 - 0.03202f * th + 0.003948f) * t + 0.116936f * th3 -
                     0.21196f * th2 + 0.060523f * th + 0.258852f;
    const float yzc = (0.002759f * th3 - 0.006105f * th2 + 0.003162f * th) * t2 +
                      (-0.042149f * th3 + 0.089701f * th2 - 0.041536f * th + 0.005158f) * t + 0.153467f * th3 -
                      0.267568f * th2 + 0.066698f * th + 0.266881f;

    // Each zenith value times its ratio gives the value in the view direction; at the zenith
    // itself the ratio is 1.
    const float Y = yz * PerezRatio(lum, cosLum, gammaLum, v.z, thetaS, s.z);
    const float x = xz * PerezRatio(cx, cosChroma, gammaChroma, v.z, thetaS, s.z);
    const float y = yzc * PerezRatio(cy, cosChroma, gammaChroma, v.z, thetaS, s.z);
    // Chromaticity x, y and luminance Y become XYZ, which the matrix below turns into linear RGB.
    // y is the divisor and must not be 0.
    const float X = x / y * Y;
    const float Z = (1.0f - x - y) / y * Y;
    return {kPi * (3.241f * X - 1.537f * Y - 0.499f * Z), kPi * (-0.969f * X + 1.876f * Y + 0.042f * Z),
            kPi * (0.056f * X - 0.204f * Y + 1.057f * Z)};
}
} // namespace

// Sums the solar spectrum after its passage through the air and converts it to RGB. theta is the
// sun's angle from the zenith in radians, and divisor, which must not be 0, scales the result
// down.
vec3<float> SunSkyObject::SpectralSunColor(float theta, float turbidityOffset, float divisor, bool belowHorizon)
{
    float c = std::cos(theta);
    if (c <= 0.0f)
    {
        if (!belowHorizon)
            return {0.0f, 0.0f, 0.0f};
        theta = (kPi - theta) / 3.0f;
        c = std::cos(theta);
    }
    const double degrees = static_cast<double>(theta) * 180.0 / static_cast<double>(kPi);
    // Relative air mass, about 1 for a sun overhead and 1.99 at 60 degrees. It multiplies every
    // absorption term, so a low sun loses more light.
    const double m = 1.0 / (static_cast<double>(c) + 0.15 * std::pow(93.885 - degrees, -1.253));
    const double turbidity = static_cast<double>(turbidityOffset) + 2.0;
    const double beta = 0.04608 * turbidity - 0.04586;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    for (const SpectralSample& sample : kSpectrum)
    {
        const double lambda = sample.lambda / 1000.0;
        // The exponent collects the losses as negative terms: scattering by air molecules, by haze
        // particles, then ozone. The powers expect micrometres, hence the division by 1000 above.
        double tau = -m * 0.008735 * std::pow(lambda, -4.08) - std::pow(lambda, -1.3) * beta * m -
                     sample.ko * 0.0035 * m;
        const double gas = m * sample.kg;
        // Mixed gases and water vapour follow a saturating law instead of a plain product; a zero
        // amount would add nothing, so it is skipped.
        if (gas > 0.0)
            tau -= 1.41 * gas / std::pow(1.0 + 118.93 * gas, 0.45);
        const double water = m * sample.kwa * 0.02;
        if (water > 0.0)
            tau -= 0.2385 * water / std::pow(1.0 + 20.07 * water, 0.45);
        const double radiance = std::exp(tau) * sample.s0;
        const float X = static_cast<float>(radiance * sample.x);
        const float Y = static_cast<float>(radiance * sample.y);
        const float Z = static_cast<float>(radiance * sample.z);
        // The matrix is linear, so converting each sample and adding up gives the same colour as
        // converting the summed XYZ, apart from rounding.
        r += 2.2878387f * X - 0.83336776f * Y - 0.45447084f * Z;
        g += -0.51165134f * X + 1.4227582f * Y + 0.088893f * Z;
        b += 0.005720395f * X - 0.015906807f * Y + 1.0101866f * Z;
    }
    return {0.458f * r / divisor, 0.405f * g / divisor, 0.346f * b / divisor};
}

// Runs the daylight model for one fixed view direction, then applies fade, units, saturation and
// red-blue shift in that order. Sun disk, ground and night colour play no part.
vec3<float> SunSkyObject::ZenithSkyColor(const SunAndSkyParameters& p)
{
    const float h = p.horizonHeight / 10.0f;
    vec3<float> v = p.yIsUp ? vec3<float>{0.0f, 1.0f, 0.0f} : vec3<float>{0.0f, 0.0f, 1.0f};
    v.z -= h;
    v = Normalized(v);
    const float turbidity = std::max(p.haze + 2.0f, 2.0f);
    float saturation = p.saturation;
    if (saturation <= 1.0f)
    {
        // The hazier the air, the closer the saturation moves to its cube: haze 7.5 gives
        // turbidity 9.5, k0 = 0.5 and k = 0.125, so 0.5 becomes about 0.453. Values above 1 are
        // left alone.
        const float k0 = std::clamp((turbidity - 2.0f) / 15.0f, 0.0f, 1.0f);
        const float k = k0 * k0 * k0;
        saturation = saturation * saturation * saturation * k + (1.0f - k) * saturation;
    }
    vec3<float> unit{p.rgbUnitConversion.x, p.rgbUnitConversion.y, p.rgbUnitConversion.z};
    if (unit.x < 0.0f)
        unit = {1.25e-5f, 1.25e-5f, 1.25e-5f};
    unit = {unit.x * p.multiplier, unit.y * p.multiplier, unit.z * p.multiplier};
    // Written as a negated comparison so that a NaN multiplier also yields black.
    if (!(p.multiplier > 0.0f) || !p.on)
        return {0.0f, 0.0f, 0.0f};

    // The model divides by the view's height, so it is kept above 0. The 1.0e-6 is 0.001 squared,
    // which makes the new vector unit length.
    if (v.z < 0.001f)
    {
        const float n = std::sqrt(v.x * v.x + v.y * v.y + 1.0e-6f);
        v = {v.x / n, v.y / n, 0.001f / n};
    }
    vec3<float> s = Normalized(p.sunDirection);
    // The model wants z up, so the axes are swapped before the horizon height is taken off z.
    if (p.yIsUp)
        std::swap(s.y, s.z);
    s.z -= h;
    float f = 1.0f;
    if (s.z < 0.01f)
    {
        // The fade starts at exactly 1 for height 0.01, so there is no jump, and falls with the
        // sun: height -0.24 gives 0.75.
        f = s.z + 1.0f - 0.01f;
        s.z = 0.01f;
    }
    s = Normalized(s);

    vec3<float> colour = Daylight(v, s, turbidity);
    if (f < 1.0f)
        colour = {colour.x * f, colour.y * f, colour.z * f};
    colour = {colour.x * unit.x, colour.y * unit.y, colour.z * unit.z};

    // Measured before negative channels are cut off, so the grey used for desaturation still
    // includes them.
    const float luminance = 0.212671f * colour.x + 0.71516f * colour.y + 0.072169f * colour.z;
    float* channels[3] = {&colour.x, &colour.y, &colour.z};
    for (float* c : channels)
        *c = std::max(*c, 0.0f);
    if (saturation > 0.0f)
    {
        for (float* c : channels)
        {
            *c = *c * saturation + (1.0f - saturation) * luminance;
            // Above 1 the mix moves away from grey and can go negative: saturation 2 with channel
            // 0.1 and luminance 0.3 gives -0.1, which becomes 0.
            if (saturation > 1.0f)
                *c = std::max(*c, 0.0f);
        }
    }
    else
        colour = {luminance, luminance, luminance};
    colour.x *= 1.0f + p.redBlueShift;
    colour.z *= 1.0f - p.redBlueShift;
    return colour;
}

void SunSkyObject::Update()
{
    // The setting points towards the sun, whereas the light needs the direction in which it
    // travels.
    const vec3<float> d{-mParameters.sunDirection.x, -mParameters.sunDirection.y, -mParameters.sunDirection.z};
    const vec3<float> abu = mParameters.yIsUp ? vec3<float>{d.x, d.z, d.y} : d;
    const double horizontal = std::sqrt(static_cast<double>(abu.x) * abu.x + static_cast<double>(abu.y) * abu.y);
    // With the light travelling down, z is negative, hence the sign. atan2 needs only the ratio,
    // so the direction need not be normalized. A sun 30 degrees high gives theta = 60 degrees,
    // about 1.047 radians.
    const double elevation = std::atan2(-static_cast<double>(abu.z), horizontal) * 180.0 / 3.14159265358979323846;
    const float theta = static_cast<float>(90.0 - elevation) * kPi / 180.0f;

    // The offset 0 fixes the turbidity at 2, so haze changes the sky's colour but not the sun's.
    const vec3<float> sun = SpectralSunColor(theta, 0.0f, 1500.0f, mBelowHorizon);
    const vec3<float> diffuse{sun.x * mSunIntensity, sun.y * mSunIntensity, sun.z * mSunIntensity};
    mSunLight.Type(Devices::BasicLightProperties::kSunLight);
    mSunLight.Color(diffuse);
    mSunLight.SpecularColor(diffuse);
    mSunLight.Direction(abu);
    mSunLight.Position(abu);

    mSkyColor = ZenithSkyColor(mParameters);
    const float scale = 2.0f * mAmbientIntensity;
    // With ambient intensity 1 this is 0.012 of the sun plus 0.96 of the sky. It uses the sun's
    // colour before mSunIntensity, so brightening the sun leaves the ambient light unchanged.
    mSunLight.AmbientColor({(sun.x * 0.006f + mSkyColor.x * 0.48f) * scale,
                            (sun.y * 0.006f + mSkyColor.y * 0.48f) * scale,
                            (sun.z * 0.006f + mSkyColor.z * 0.48f) * scale});
}
} // namespace Graphics
} // namespace Vyx
