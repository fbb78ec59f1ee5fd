/*
 * Computes the colour of a daylight sky, its sun and the ground for a given direction. The
 * constructor turns the settings into a sun direction with z up, a turbidity, a fade for a sun
 * below the horizon and an average sky colour, which Evaluate then reads. Evaluate takes the model
 * sky, adds sun disk and glow, converts units, lets an image replace the hue, blends in the ground
 * and finally applies saturation, colour shift and night colour. The order matters, since each
 * stage works on the result of the one before.
 */
#include "renderers/scene/SunAndSkyTexture.h"

#include <algorithm>
#include <cmath>

#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
constexpr float kPi = 3.1415927f;

float AcosClamped(float t)
{
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN;
    // such values get the end angles instead.
    if (t <= -1.0f)
        return kPi;
    if (t >= 1.0f)
        return 0.0f;
    return std::acos(t);
}

float Dot(const vec3<float>& a, const vec3<float>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

vec3<float> Normalized(const vec3<float>& v)
{
    const float n = std::sqrt(Dot(v, v));
    // A zero vector stays zero instead of becoming NaN.
    return n > 0.0f ? vec3<float>{v.x / n, v.y / n, v.z / n} : vec3<float>{0, 0, 0};
}

float Luminance(const vec3<float>& c)
{
    return 0.212671f * c.x + 0.715160f * c.y + 0.072169f * c.z;
}

// The Perez function F(cos theta, gamma, cos gamma) with coefficients A to E.
float Perez(const float k[5], float cosTheta, float gamma, float cosGamma)
{
    // cosTheta must not be 0. With turbidity 2 or more the second coefficient is negative (-0.283
    // for luminance at 2), so the first exponential fades to 0 towards the horizon instead of
    // growing.
    return (1.0f + k[0] * std::exp(k[1] / cosTheta)) * (1.0f + k[2] * std::exp(k[3] * gamma) + k[4] * cosGamma * cosGamma);
}
} // namespace

SunAndSkyTexture::SunAndSkyTexture(const SunAndSkyParameters& parameters, bool drawSunDisk,
                                   const Objects::KString* exrPath)
    : ATextureFunction(Objects::Intern(u"SunAndSky"), kFunctionType), mExr(true)
{
    // Comes first because ModelFrame reads the up axis and horizon height from it. The values
    // derived below are not renewed when settings are changed later through Parameters().
    mParameters = parameters;
    mCosSunDiskRadius = std::cos(mParameters.sunDiskScale * 0.0465f);
    vec3<float> s = ModelFrame(Normalized(mParameters.sunDirection));
    mSunFade = 1.0f;
    if (s.z < 0.001f)
    {
        // A sun below the horizon is modelled at height 0.001 and the sky dimmed instead: height
        // -0.25 gives a fade of 0.75.
        if (s.z < 0.0f)
            mSunFade = 1.0f + s.z;
        s.z = 0.001f;
    }
    mSunDir = Normalized(s);
    // Has to be set before the loop, as SkyRadiance reads it.
    mTurbidity = std::max(2.0f, mParameters.haze + 2.0f);
    static const vec3<float> kAverageDirections[8] = {{0, 0.866f, 0.5f},  {0, -0.866f, 0.5f}, {0.866f, 0, 0.5f},
                                                      {-0.866f, 0, 0.5f}, {0.5f, 0, 0.866f},  {-0.5f, 0, 0.866f},
                                                      {0, 0.5f, 0.866f},  {0, -0.5f, 0.866f}};
    vec4<float> sum{0, 0, 0, 0};
    int n = 0;
    for (const vec3<float>& d : kAverageDirections)
    {
        // Directions within the disk radius of the sun are left out, so the peak around it does
        // not enter the average that later lights the ground.
        if (Dot(d, mSunDir) > mCosSunDiskRadius)
            continue;
        const vec4<float> c = SkyRadiance(mSunDir, d);
        sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z, sum.w + c.w};
        ++n;
    }
    if (n > 0)
        mAverageSky = {sum.x / float(n), sum.y / float(n), sum.z / float(n), sum.w / float(n)};
    // Scale 0 makes Evaluate skip both disk and glow.
    mEffectiveSunDiskScale = drawSunDisk ? mParameters.sunDiskScale : 0.0f;
    if (exrPath && !exrPath->IsEmpty())
        mExrLoaded = mExr.ReadFromFile(exrPath->TextData());
}

SunAndSkyTexture::~SunAndSkyTexture() = default;

vec3<float> SunAndSkyTexture::ModelFrame(const vec3<float>& d) const
{
    // Lowering the up component shifts the horizon. The result is no longer of unit length, so
    // callers normalize again after clamping the height.
    const float h = mParameters.horizonHeight / 10.0f;
    return mParameters.yIsUp ? vec3<float>{d.x, d.z, d.y - h} : vec3<float>{d.x, d.y, d.z - h};
}

vec4<float> SunAndSkyTexture::SkyRadiance(const vec3<float>& s, const vec3<float>& v) const
{
    const float T = mTurbidity;
    const float thetaS = AcosClamped(s.z);
    const float chi = (0.44444445f - 0.008333334f * T) * (kPi - 2.0f * thetaS);
    const float Yz = (4045.3f * T - 4971.0f) * std::tan(chi) - 0.2155f * T + 2.4192f;
    // Luminance treats directions more than 90 degrees from the sun like those at 90, while the
    // chromaticity below uses the unclamped cosine. A value past 1 from rounding is folded back.
    float cg = std::max(0.0f, Dot(v, s));
    if (cg > 1.0f)
        cg = 2.0f - cg;
    const float gamma = AcosClamped(cg);
    const float kY[5] = {0.178721f * T - 1.463037f, -0.355402f * T + 0.427494f, -0.022669f * T + 5.325056f,
                         0.120647f * T - 2.577052f, -0.066967f * T + 0.370275f};
    // The zenith value is scaled by the distribution in the view direction over that at the
    // zenith, where the angle to the sun is thetaS; looking straight up thus returns Yz itself.
    const float Y = Yz * Perez(kY, v.z, gamma, cg) / Perez(kY, 1.0f, thetaS, s.z);
    float cg2 = Dot(v, s);
    if (cg2 > 1.0f)
        cg2 = 2.0f - cg2;
    const float gamma2 = AcosClamped(cg2);
    const float kx[5] = {-0.019257f * T - 0.29f + 0.09f * std::sqrt(std::max(s.z, 0.0f)), -0.066513f * T + 0.000818f,
                         -0.000417f * T + 0.212479f, -0.064097f * T - 0.898875f, -0.003251f * T + 0.045178f};
    const float ky[5] = {-0.016698f * T - 0.260787f, -0.094958f * T + 0.009213f, -0.007928f * T + 0.21023f,
                         -0.04405f * T - 1.653694f, -0.010922f * T + 0.052919f};
    const float t = thetaS, t2 = t * t, t3 = t2 * t;
    const float xz = T * T * (0.00165f * t3 - 0.003742f * t2 + 0.002088f * t) +
                     T * (-0.029028f * t3 + 0.063773f * t2 - 0.03202f * t + 0.003948f) +
                     (0.116936f * t3 - 0.21196f * t2 + 0.060523f * t + 0.258852f);
    const float yz = T * T * (0.002759f * t3 - 0.006105f * t2 + 0.003162f * t) +
                     T * (-0.042149f * t3 + 0.089701f * t2 - 0.041536f * t + 0.005158f) +
                     (0.153467f * t3 - 0.267568f * t2 + 0.066698f * t + 0.266881f);
    const float x = xz * Perez(kx, v.z, gamma2, cg2) / Perez(kx, 1.0f, thetaS, s.z);
    const float y = yz * Perez(ky, v.z, gamma2, cg2) / Perez(ky, 1.0f, thetaS, s.z);
    const float X = (x / y) * Y, Z = ((1.0f - x - y) / y) * Y;
    return {kPi * (3.241f * X - 1.537f * Y - 0.499f * Z), kPi * (-0.969f * X + 1.876f * Y + 0.042f * Z),
            kPi * (0.056f * X - 0.204f * Y + 1.057f * Z), 0.0f};
}

vec3<float> SunAndSkyTexture::SunColour(const vec3<float>& s) const
{
    if (s.z <= 0.0f)
        return {0, 0, 0};
    const float theta = AcosClamped(s.z) * 180.0f / kPi;
    // Relative air mass: about 1 at the zenith and 1.99 at 60 degrees from it. The formula needs
    // theta in degrees.
    const float m = 1.0f / (s.z + 0.15f * std::pow(93.885f - theta, -1.253f));
    const float beta = 0.04608f * mTurbidity - 0.04586f;
    // One wavelength in micrometres each for red, green and blue, with its ozone coefficient and
    // its strength before the air. Shorter wavelengths are scattered more, so a low sun turns red.
    const float bands[3][3] = {{0.61f, 12.0f, 129074.71f}, {0.55f, 8.5f, 128042.12f}, {0.47f, 0.9f, 117587.06f}};
    float c[3];
    for (int i = 0; i < 3; ++i)
    {
        const float l = bands[i][0], k = bands[i][1], S = bands[i][2];
        c[i] = S * std::exp(-m * beta * std::pow(l, -1.3f)) * std::exp(-m * 0.008735f * std::pow(l, -4.08f)) *
               std::exp(-m * k * 0.0035f);
    }
    return {c[0], c[1], c[2]};
}

vec3<float> SunAndSkyTexture::SampleImage(float u, float v) const
{
    const int W = mExr.Width(), H = mExr.Height();
    const float* p = mExr.Pixels();
    u = u - std::floor(u);
    const float fx = u * float(W) - 0.5f;
    // Texel centres lie at half integers and columns wrap: with 4 columns, u = 0 gives fx = -0.5,
    // hence columns 3 and 0 in equal parts. The remainder of a negative number is not positive in
    // C++, so W is added below. W must not be 0; Evaluate samples only after a successful read.
    int x0 = int(std::floor(fx)) % W;
    if (x0 < 0)
        x0 += W;
    const int x1 = (x0 + 1) % W;
    const float tx = fx - std::floor(fx);
    const float fy = (v <= 0.0f ? 0.0f : (v >= 1.0f ? float(H) : v * float(H))) - 0.5f;
    const int y0 = std::max(int(std::floor(fy)), 0);
    const int y1 = std::min(int(std::floor(fy)) + 1, H - 1);
    const float ty = fy - std::floor(fy);
    auto at = [&](int x, int y) { return p + 4 * (size_t(W) * size_t(y) + size_t(x)); };
    vec3<float> out;
    float* o = &out.x;
    for (int c = 0; c < 3; ++c)
        o[c] = at(x0, y0)[c] * (1 - tx) * (1 - ty) + at(x1, y0)[c] * tx * (1 - ty) + at(x0, y1)[c] * (1 - tx) * ty +
               at(x1, y1)[c] * tx * ty;
    return out;
}

vec4<float> SunAndSkyTexture::Evaluate(const vec3<float>& direction) const
{
    const SunAndSkyParameters& P = mParameters;
    if (!P.on || P.multiplier <= 0.0f)
        return {0, 0, 0, 1};
    const vec3<float> d = ModelFrame(Normalized(direction));
    const float u0 = d.z;
    // The sky is looked up no lower than height 0.001, because Perez divides by the height; u0
    // keeps the real one for the ground.
    const vec3<float> v = Normalized({d.x, d.y, std::max(u0, 0.001f)});
    float sigma = P.saturation;
    if (sigma <= 1.0f)
    {
        // Haze strengthens the loss of colour: turbidity 2 leaves the saturation as given, while
        // 17 and above cubes it, so 0.5 becomes 0.125.
        const float s = std::clamp((mTurbidity - 2.0f) / 15.0f, 0.0f, 1.0f);
        const float s3 = s * s * s;
        sigma = sigma * sigma * sigma * s3 + (1.0f - s3) * sigma;
    }
    vec3<float> k{P.rgbUnitConversion.x, P.rgbUnitConversion.y, P.rgbUnitConversion.z};
    // A negative first component selects this fixed conversion for all three channels.
    if (k.x < 0.0f)
        k = {1.25e-5f, 1.25e-5f, 1.25e-5f};
    k = {k.x * P.multiplier, k.y * P.multiplier, k.z * P.multiplier};
    const vec4<float> sky = SkyRadiance(mSunDir, v);
    vec3<float> col{sky.x, sky.y, sky.z};
    // Dims the sky alone; the sun is added afterwards without the fade.
    if (mSunFade < 1.0f)
        col = {col.x * mSunFade, col.y * mSunFade, col.z * mSunFade};
    const vec3<float> sun = SunColour(mSunDir);
    if (P.sunDiskIntensity > 0.0f && mEffectiveSunDiskScale > 0.0f)
    {
        const float a = std::clamp(AcosClamped(Dot(mSunDir, v)), 0.01f, kPi);
        const float R = mEffectiveSunDiskScale * 0.0465f;
        if (R > a)
        {
            // q rises from 0 at radius R towards 10 at the centre. With scale 4, R is 0.186 and
            // the disk starts at q = 8.5, about 0.028 from the centre, while the glow fills all of
            // R.
            const float q = 10.0f * (1.0f - a / R);
            const float glow = 2.0f * std::pow(q / 10.0f, 3.0f) * P.sunGlowIntensity;
            const float w = std::clamp((q - 8.5f) / (mTurbidity / 50.0f + 9.5f - 8.5f), 0.0f, 1.0f);
            const float disk = w * w * (3.0f - 2.0f * w) * 100.0f * P.sunDiskIntensity;
            const float f = disk + glow;
            col = {col.x + sun.x * f * P.sunColor.x, col.y + sun.y * f * P.sunColor.y, col.z + sun.z * f * P.sunColor.z};
        }
    }
    col = {col.x * k.x, col.y * k.y, col.z * k.z};
    if (mExrLoaded)
    {
        const float bl = P.horizonBlur * 0.1f;
        float z = v.z;
        if (z >= -bl)
        {
            // Halves the distance to bl, which keeps the lookup off the image's lowest rows; z =
            // bl maps to itself, so no seam appears.
            if (z < bl)
                z = (z + bl) / 2.0f;
            const float U = std::atan2(v.x, -v.y) / (2.0f * kPi) + 0.5f;
            // The image spans only the upper half of the sky: z = 1 gives V = 0, z = 0.5 gives
            // 0.667 and the horizon 1.
            const float V = 1.0f - 2.0f * std::asin(std::clamp(z, -1.0f, 1.0f)) / kPi;
            const vec3<float> e = SampleImage(U, V);
            const float l = Luminance(col);
            col = {e.x * l, e.y * l, e.z * l};
        }
    }
    float skyWeight = 1.0f;
    if (u0 <= 0.0f)
    {
        // Direct sun, weighted by the height of its unit direction, plus the average sky. k is
        // applied here because col already contains it.
        const vec3<float> gr{(sun.x * mSunDir.z + mAverageSky.x) * P.groundColor.x * k.x,
                             (sun.y * mSunDir.z + mAverageSky.y) * P.groundColor.y * k.y,
                             (sun.z * mSunDir.z + mAverageSky.z) * P.groundColor.z * k.z};
        const float hb = P.horizonBlur / 10.0f;
        if (hb > 0.0f)
        {
            // With horizonBlur 0.1, hb is 0.01: u0 = -0.005 is half sky and half ground, and from
            // -0.01 down only ground remains. A blur of 0 takes the hard edge below, avoiding a
            // division by zero.
            const float w = std::clamp(-u0 / hb, 0.0f, 1.0f);
            const float t = w * w * (3.0f - 2.0f * w);
            col = {gr.x * t + col.x * (1 - t), gr.y * t + col.y * (1 - t), gr.z * t + col.z * (1 - t)};
            skyWeight = 1.0f - t;
        }
        else
        {
            col = gr;
            skyWeight = 0.0f;
        }
    }
    // Taken before the negatives are clamped, so they still count in the grey.
    const float l = Luminance(col);
    col = {std::max(col.x, 0.0f), std::max(col.y, 0.0f), std::max(col.z, 0.0f)};
    if (sigma <= 0.0f)
        col = {l, l, l};
    else
    {
        col = {col.x * sigma + (1 - sigma) * l, col.y * sigma + (1 - sigma) * l, col.z * sigma + (1 - sigma) * l};
        if (sigma > 1.0f)
            col = {std::max(col.x, 0.0f), std::max(col.y, 0.0f), std::max(col.z, 0.0f)};
    }
    col.x *= 1.0f + P.redBlueShift;
    col.z *= 1.0f - P.redBlueShift;
    // A lower limit per channel, not a sum, and weighted so that pure ground gets none. Coming
    // after the red-blue shift, it leaves the night colour unshifted.
    if (skyWeight > 0.0f)
        col = {std::max(col.x, skyWeight * P.nightColor.x), std::max(col.y, skyWeight * P.nightColor.y),
               std::max(col.z, skyWeight * P.nightColor.z)};
    return {col.x, col.y, col.z, 1.0f};
}
} // namespace Graphics
} // namespace Vyx
