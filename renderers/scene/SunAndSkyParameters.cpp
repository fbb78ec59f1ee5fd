/*
 * Copies, compares and uploads the settings of the sky model. Assignment lists what a copy
 * carries, and the copy constructor goes through it; the comparison covers the same settings, so a
 * copy equals its source unless a NaN is involved. ApplyParameters sends the settings to a
 * fragment, finding each input by name. A new setting therefore has to be added to the assignment,
 * the comparison and the upload alike.
 */
#include "renderers/scene/SunAndSkyParameters.h"

#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
// The members take their default initializers before the assignment runs, which is why the fourth
// unit-conversion component ends up as 1 here whatever the source holds.
SunAndSkyParameters::SunAndSkyParameters(const SunAndSkyParameters& other)
    : ARefCounted(), Objects::NetObjectCountImpl<SunAndSkyParameters>(other)
{
    *this = other;
}

SunAndSkyParameters& SunAndSkyParameters::operator=(const SunAndSkyParameters& other)
{
    if (&other == this)
        return *this;
    on = other.on;
    multiplier = other.multiplier;
    // Taken one component at a time so that the target's fourth component survives.
    rgbUnitConversion.x = other.rgbUnitConversion.x;
    rgbUnitConversion.y = other.rgbUnitConversion.y;
    rgbUnitConversion.z = other.rgbUnitConversion.z;
    haze = other.haze;
    redBlueShift = other.redBlueShift;
    saturation = other.saturation;
    horizonHeight = other.horizonHeight;
    horizonBlur = other.horizonBlur;
    groundColor = other.groundColor;
    nightColor = other.nightColor;
    sunDirection = other.sunDirection;
    sunDiskIntensity = other.sunDiskIntensity;
    sunDiskScale = other.sunDiskScale;
    sunGlowIntensity = other.sunGlowIntensity;
    sunColor = other.sunColor;
    yIsUp = other.yIsUp;
    return *this;
}

bool SunAndSkyParameters::IsEqual(const SunAndSkyParameters& o) const
{
    // The colours compare with all four components, unlike the unit conversion below, whose fourth
    // is left out because assignment does not copy it.
    auto same4 = [](const vec4<float>& a, const vec4<float>& b)
    { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; };
    return on == o.on && multiplier == o.multiplier && rgbUnitConversion.x == o.rgbUnitConversion.x &&
           rgbUnitConversion.y == o.rgbUnitConversion.y && rgbUnitConversion.z == o.rgbUnitConversion.z &&
           haze == o.haze && redBlueShift == o.redBlueShift && saturation == o.saturation &&
           horizonHeight == o.horizonHeight && horizonBlur == o.horizonBlur && same4(groundColor, o.groundColor) &&
           same4(nightColor, o.nightColor) && sunDirection.x == o.sunDirection.x &&
           sunDirection.y == o.sunDirection.y && sunDirection.z == o.sunDirection.z &&
           sunDiskIntensity == o.sunDiskIntensity && sunDiskScale == o.sunDiskScale &&
           sunGlowIntensity == o.sunGlowIntensity && same4(sunColor, o.sunColor) && yIsUp == o.yIsUp;
}

bool SunAndSkyParameters::ApplyParameters(Devices::AFragment* fragment) const
{
    if (!fragment)
        return false;
    using Devices::AParameter;
    auto input = [&](const char16_t* name) -> AParameter*
    {
        // A negative index means that the fragment has no such input; the null it turns into makes
        // the setters below answer false.
        const int index = fragment->Inputs().IndexOfName(Objects::Intern(name));
        return index >= 0 ? fragment->Input(index) : nullptr;
    };
    // Adds the bits to those present, so flags already set on the parameter stay.
    auto marked = [](AParameter* p) { p->Flags(p->Flags() | AParameter::kFlagSetAndChanged); };
    auto setBool = [&](const char16_t* name, bool v)
    {
        AParameter* p = input(name);
        if (p)
            p->AsBool(v), marked(p);
        return p != nullptr;
    };
    auto setFloat = [&](const char16_t* name, float v)
    {
        AParameter* p = input(name);
        if (p)
            p->AsFloat(v), marked(p);
        return p != nullptr;
    };
    auto setFloat4 = [&](const char16_t* name, const vec4<float>& v)
    {
        AParameter* p = input(name);
        if (p)
            p->AsFloat4(v.x, v.y, v.z, v.w);
        return p != nullptr;
    };
    AParameter* direction = nullptr;
    // The chain stops at the first false, so the order of the calls is the order of the writes:
    // without "physicalSkyHaze" the first three inputs are written and the rest stay untouched.
    // The comma expression for the sun direction yields true whatever the write returns, so there
    // too only a missing input ends the chain.
    return setBool(u"physicalSkyOn", on) && setFloat(u"physicalSkyMultiplier", multiplier) &&
           setFloat4(u"physicalSkyRGBUnitConversion", rgbUnitConversion) && setFloat(u"physicalSkyHaze", haze) &&
           setFloat(u"physicalSkyRedBlueShift", redBlueShift) && setFloat(u"physicalSkySaturation", saturation) &&
           setFloat(u"physicalSkyHorizonHeight", horizonHeight) &&
           setFloat(u"physicalSkyHorizonBlur", horizonBlur) &&
           setFloat4(u"physicalSkyGroundColor", groundColor) && setFloat4(u"physicalSkyNightColor", nightColor) &&
           (direction = input(u"physicalSkySunDirection")) != nullptr &&
           (direction->AsFloat3(sunDirection.x, sunDirection.y, sunDirection.z), true) &&
           setFloat(u"physicalSkySunDiskIntensity", sunDiskIntensity) &&
           setFloat(u"physicalSkySunDiskScale", sunDiskScale) &&
           setFloat(u"physicalSkySunGlowIntensity", sunGlowIntensity) &&
           setFloat4(u"physicalSkySunColor", sunColor) && setBool(u"physicalSkyYIsUp", yIsUp);
}
} // namespace Graphics
} // namespace Vyx
