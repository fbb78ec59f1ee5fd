/*
 * Reads and writes the colour, width and dash values shared by the line effects, all held as named
 * parameters of the instance. Colour and opacity live in one four-float parameter, so each of
 * their setters has to preserve the other's part. A getter returns a fixed default when the effect
 * lacks the parameter, and a setter then does nothing. Derived classes obtain their instances
 * through AcquireEffect.
 */
#include "platform/devices/effects/lines/ALineEffectInstance.h"

#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
Vyx::Objects::UString* Name(const char16_t* text)
{
    return Vyx::Objects::Intern(text);
}
Vyx::Objects::UString* ColorName()
{
    static Vyx::Objects::UString* n = Name(u"Color");
    return n;
}
Vyx::Objects::UString* WidthName()
{
    static Vyx::Objects::UString* n = Name(u"LineWidth");
    return n;
}
Vyx::Objects::UString* DashName()
{
    static Vyx::Objects::UString* n = Name(u"DashLength");
    return n;
}
Vyx::Objects::UString* GapName()
{
    static Vyx::Objects::UString* n = Name(u"GapLength");
    return n;
}
float FloatOf(const AParameterSet& set, Vyx::Objects::UString* name, float fallback)
{
    const AParameter* p = set[name];
    return p ? p->AsFloat() : fallback;
}
} // namespace

// Adds no parameters of its own, so what can be set depends on what the effect declares.
ALineEffectInstance::ALineEffectInstance(ARenderEffect* effect) : EffectInstance(effect) {}

Vyx::Objects::UString* ALineEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ALineEffectInstance");
    return id;
}

void* ALineEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return EffectInstance::GetInterface(id);
}

vec3<float> ALineEffectInstance::Color() const
{
    const AParameter* p = mParameters[ColorName()];
    const vec4<float> c = p ? p->AsFloat4() : vec4<float>{1.0f, 1.0f, 1.0f, 1.0f};
    return {c.x, c.y, c.z};
}

void ALineEffectInstance::Color(const vec3<float>& rgb)
{
    // The old w is read back and written again so that the opacity survives: setting green on (1,
    // 0, 0, 0.5) gives (0, 1, 0, 0.5).
    if (AParameter* p = mParameters[ColorName()])
        p->AsFloat4(rgb.x, rgb.y, rgb.z, p->AsFloat4().w);
}

float ALineEffectInstance::Opacity() const
{
    const AParameter* p = mParameters[ColorName()];
    return p ? p->AsFloat4().w : 1.0f;
}

void ALineEffectInstance::Opacity(float opacity)
{
    if (AParameter* p = mParameters[ColorName()])
    {
        // Read before the write, because all four floats are replaced together and the colour must
        // be carried over.
        const vec4<float> c = p->AsFloat4();
        p->AsFloat4(c.x, c.y, c.z, opacity);
    }
}

float ALineEffectInstance::LineWidth() const
{
    return FloatOf(mParameters, WidthName(), 1.0f);
}

void ALineEffectInstance::LineWidth(float pixels)
{
    if (AParameter* p = mParameters[WidthName()])
        p->AsFloat(pixels);
}

float ALineEffectInstance::DashLength() const
{
    return FloatOf(mParameters, DashName(), 1.0f);
}

void ALineEffectInstance::DashLength(float length)
{
    if (AParameter* p = mParameters[DashName()])
        p->AsFloat(length);
}

float ALineEffectInstance::GapLength() const
{
    return FloatOf(mParameters, GapName(), 0.0f);
}

void ALineEffectInstance::GapLength(float length)
{
    if (AParameter* p = mParameters[GapName()])
        p->AsFloat(length);
}

// The effect chooses the class of the instance it makes, so a caller that needs a particular line
// class has to check the result before casting it.
EffectInstance* ALineEffectInstance::AcquireEffect(AVirtualDevice& device, const char16_t* name)
{
    ARenderEffect* effect = device.Caches().Effects().Acquire(Vyx::Objects::Intern(name));
    return effect ? effect->NewInstance() : nullptr;
}

} // namespace Vyx::Devices
