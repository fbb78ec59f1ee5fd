/*
 * Computes a latitude-longitude image of a modelled sky on the CPU and hands it to a script
 * variable as a texture. Execute checks the call and passes on to SkyMap, which gathers the
 * settings from the running fragment, looks for a kept map with the same settings and sun-disk
 * choice, and has MakeMap compute one otherwise. Kept maps belong to the callback object, and
 * MakeMap returns a plain pointer into that list, so it has to be used before the list changes
 * again.
 */
#include "renderers/environment/PhysicalSkyCallback.h"

#include <cmath>
#include <new>

#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/strings/UString.h"
#include "renderers/effects/CallbackSupport.h"
#include "renderers/scene/SunAndSkyTexture.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

namespace
{
constexpr float kPi = 3.1415927f;

void Report(const wchar* message)
{
    Devices::Sys::Error(message, u"VE_PhysicalSkyCallback");
}

// The set input of a fragment by name, or null.
AParameter* SetInput(Devices::AFragment* fragment, const char16_t* name)
{
    AParameter* p = fragment ? fragment->Input(Objects::Intern(name)) : nullptr;
    return p && p->IsSet() ? p : nullptr;
}
// These overloads leave value as it was when the input is missing, unset or does not fit, which is
// how the defaults survive. Which overload runs follows from the type of the field passed in.
void Read(Devices::AFragment* f, const char16_t* name, bool& value)
{
    if (AParameter* p = SetInput(f, name); p && p->Type() == AParameter::eBool)
        value = p->AsBool();
}
void Read(Devices::AFragment* f, const char16_t* name, float& value)
{
    if (AParameter* p = SetInput(f, name); p && p->Type() == AParameter::eFloat)
        value = p->AsFloat();
}
// Vectors are checked by size and not by type: a four-float input also serves and gives its first
// three.
void Read(Devices::AFragment* f, const char16_t* name, vec3<float>& value)
{
    if (AParameter* p = SetInput(f, name); p && p->ValueSize() >= 3 * sizeof(float))
    {
        const float* v = p->AsFloatArray();
        value = {v[0], v[1], v[2]};
    }
}
void Read(Devices::AFragment* f, const char16_t* name, vec4<float>& value)
{
    if (AParameter* p = SetInput(f, name); p && p->ValueSize() >= 4 * sizeof(float))
        value = p->AsFloat4();
}
} // namespace

PhysicalSkyCallback::PhysicalSkyCallback()
{
    Name(Objects::Intern(u"VE_PhysicalSkyCallback"));
}

PhysicalSkyCallback::PhysicalSkyCallback(const PhysicalSkyCallback& other) : AScriptCallback(other) {}

PhysicalSkyCallback& PhysicalSkyCallback::operator=(const PhysicalSkyCallback& other)
{
    if (this != &other)
    {
        AScriptCallback::operator=(other);
        // The kept maps and their count belong to one object, so they are not taken over; the
        // check above stops a self-assignment from throwing them away.
        mMaps.clear();
        mMapsMade = 0;
    }
    return *this;
}

PhysicalSkyCallback::~PhysicalSkyCallback() = default;

SunAndSkyParameters PhysicalSkyCallback::ParametersOf(Devices::AFragment* f)
{
    SunAndSkyParameters p;
    Read(f, u"physicalSkyOn", p.on);
    Read(f, u"physicalSkyMultiplier", p.multiplier);
    Read(f, u"physicalSkyRGBUnitConversion", p.rgbUnitConversion);
    Read(f, u"physicalSkyHaze", p.haze);
    Read(f, u"physicalSkyRedBlueShift", p.redBlueShift);
    Read(f, u"physicalSkySaturation", p.saturation);
    Read(f, u"physicalSkyHorizonHeight", p.horizonHeight);
    Read(f, u"physicalSkyHorizonBlur", p.horizonBlur);
    Read(f, u"physicalSkyGroundColor", p.groundColor);
    Read(f, u"physicalSkyNightColor", p.nightColor);
    Read(f, u"physicalSkySunDirection", p.sunDirection);
    Read(f, u"physicalSkySunDiskIntensity", p.sunDiskIntensity);
    Read(f, u"physicalSkySunDiskScale", p.sunDiskScale);
    Read(f, u"physicalSkySunGlowIntensity", p.sunGlowIntensity);
    Read(f, u"physicalSkySunColor", p.sunColor);
    Read(f, u"physicalSkyYIsUp", p.yIsUp);
    return p;
}

bool PhysicalSkyCallback::Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                                  Objects::UString*)
{
    if (!interpreter)
        return false;
    if (!arg1 || arg1->Length() == 0)
    {
        Report(u"VE_PhysicalSkyCallback needs the name of the variable for its result.");
        return false;
    }
    Objects::UString* command = CallbackSupport::Command(interpreter, arg0);
    // Interned strings are compared by pointer, so the command has to be interned as well.
    if (command == Objects::Intern(u"SkyMap"))
        return SkyMap(interpreter, arg1);
    Report(u"VE_PhysicalSkyCallback: unknown command (the one command is SkyMap).");
    return false;
}

bool PhysicalSkyCallback::SkyMap(ScriptInterpreter* interpreter, Objects::UString* variable)
{
    Devices::AFragment* fragment = interpreter->CurrentFragment();
    if (!fragment)
    {
        Report(u"VE_PhysicalSkyCallback: no fragment is running.");
        return false;
    }
    const SunAndSkyParameters parameters = ParametersOf(fragment);
    bool illuminance = false;
    Read(fragment, u"physicalSkyIlluminance", illuminance);
    const bool sunDisk = !illuminance;

    Devices::TextureInstance* map = nullptr;
    // Both the settings and the sun-disk choice must match, since the choice is held apart from
    // the settings and goes into the texels too.
    for (const Map& m : mMaps)
        if (m.sunDisk == sunDisk && m.parameters.IsEqual(parameters))
            map = m.texture.Get();
    if (!map)
        map = MakeMap(parameters, sunDisk);
    if (!map)
    {
        Report(u"VE_PhysicalSkyCallback: the sky map cannot be made.");
        return false;
    }
    AParameter* out = interpreter->AddNewParam(variable, AParameter::eTexture, true);
    // A parameter that comes back with another type is refused before a texture is written to it.
    if (!out || out->Type() != AParameter::eTexture)
    {
        Report(u"VE_PhysicalSkyCallback: the sky map variable cannot be made.");
        return false;
    }
    out->AsTexture(map);
    return true;
}

Devices::TextureInstance* PhysicalSkyCallback::MakeMap(const SunAndSkyParameters& parameters, bool sunDisk)
{
    std::vector<float> texels;
    try
    {
        // Four floats a texel: 256 * 128 * 4 = 131072 floats, or 512 KB.
        texels.resize(size_t(kMapWidth) * size_t(kMapHeight) * 4);
    }
    catch (...)
    {
        // Out of memory: no map, which the caller reports.
        return nullptr;
    }
    const SunAndSkyTexture sky(parameters, sunDisk);
    for (int row = 0; row < kMapHeight; ++row)
    {
        // Sampled at texel centres, so row 0 is at (0.5 - 0.5 / 128) * 180 = 89.3 degrees and row
        // 127 at -89.3; neither hits the pole itself.
        const float elevation = (0.5f - (float(row) + 0.5f) / float(kMapHeight)) * kPi;
        const float up = std::sin(elevation), level = std::cos(elevation);
        for (int column = 0; column < kMapWidth; ++column)
        {
            // Column 0 gives -179.3 degrees and column 128 gives 0.7, so the first horizontal axis
            // lies at the middle of the map.
            const float a = 2.0f * kPi * ((float(column) + 0.5f) / float(kMapWidth) - 0.5f);
            const float h1 = level * std::cos(a), h2 = level * std::sin(a);
            const vec3<float> d = parameters.yIsUp ? vec3<float>{h1, up, h2} : vec3<float>{h1, h2, up};
            const vec4<float> c = sky.Evaluate(d);
            // Rows are packed without padding: row 1 starts at float 256 * 4 = 1024.
            float* t = &texels[(size_t(row) * size_t(kMapWidth) + size_t(column)) * 4];
            t[0] = c.x, t[1] = c.y, t[2] = c.z, t[3] = 1.0f;
        }
    }
    Objects::AutoPtr<Devices::ASimpleTexture> image = new (std::nothrow)
        Devices::ASimpleTexture(kMapWidth, kMapHeight, Objects::EFORMAT_R32G32B32A32_FLOAT, texels.data());
    if (!image || !image->IsValid())
        return nullptr;
    Objects::AutoPtr<Devices::TextureInstance> texture = new (std::nothrow) Devices::TextureInstance(image.Get());
    if (!texture)
        return nullptr;
    try
    {
        // The oldest map goes first to make room: with A and B kept, a new C leaves B and C. A hit
        // in SkyMap does not reorder the list, so this goes by age and not by last use.
        if (mMaps.size() >= 2)
            mMaps.erase(mMaps.begin());
        mMaps.push_back(Map{parameters, sunDisk, texture});
    }
    catch (...)
    {
        // Out of memory: the map is not kept; the variable still gets it.
        mMaps.clear();
    }
    ++mMapsMade;
    // The caller's variable takes its own reference; the kept one is in the list.
    return mMaps.empty() ? nullptr : mMaps.back().texture.Get();
}

} // namespace Graphics
} // namespace Vyx
