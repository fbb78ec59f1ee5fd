/*
 * Turns a stroke's ARGB colour into an effect instance that draws with it. Acquire gets the effect
 * from AcquireEffect, which looks in the device's cache and has the program built when nothing is
 * found there, then makes an instance, names it after the colour and splits the value into the
 * Color and Opacity parameters. The constructor sees to it that both parameters exist, because the
 * setters write nothing when one is absent. IsTransparent reads the opacity back from the same
 * parameters.
 */
#include "symbolization/renderers/LineStyleEffectInstance.h"

#include <string>

#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/objects/strings/UString.h"
#include "symbolization/renderers/LineStyleEffectProgram.h"

namespace Vyx::Graphics
{
namespace
{
Objects::UString* ColorName()
{
    static Objects::UString* n = Objects::Intern(u"Color");
    return n;
}
Objects::UString* OpacityName()
{
    static Objects::UString* n = Objects::Intern(u"Opacity");
    return n;
}
Objects::UString* EffectName()
{
    static Objects::UString* n = Objects::Intern(u"Vyx.Graphics.LineStyleEffect");
    return n;
}
} // namespace

LineStyleEffectInstance::LineStyleEffectInstance(Devices::ARenderEffect* effect) : Devices::EffectInstance(effect)
{
    // Added only when the base constructor has left no parameter of this name; white and, below,
    // opacity 1 match the defaults the effect program declares.
    if (!mParameters[ColorName()])
    {
        auto* p = new Devices::AParameter(ColorName(), Devices::AParameter::eFloat3);
        p->AsFloat3(1.0f, 1.0f, 1.0f);
        mParameters.Add(p);
    }
    if (!mParameters[OpacityName()])
    {
        auto* p = new Devices::AParameter(OpacityName(), Devices::AParameter::eFloat);
        p->AsFloat(1.0f);
        mParameters.Add(p);
    }
}

Objects::UString* LineStyleEffectInstance::InterfaceID()
{
    static Objects::UString* id = Objects::Intern(u"Vyx.Graphics.LineStyleEffectInstance");
    return id;
}

void* LineStyleEffectInstance::GetInterface(Objects::UString* id)
{
    // Compares pointers, not text, so an id matches only if it was interned as well.
    if (id == InterfaceID())
        return this;
    return EffectInstance::GetInterface(id);
}

Objects::UString* LineStyleEffectInstance::ClassName()
{
    return InterfaceID();
}

Objects::IClone* LineStyleEffectInstance::Clone()
{
    return Completed(new LineStyleEffectInstance(*this));
}

vec3<float> LineStyleEffectInstance::Color() const
{
    const Devices::AParameter* p = mParameters[ColorName()];
    return p ? p->AsFloat3() : vec3<float>{1.0f, 1.0f, 1.0f};
}

void LineStyleEffectInstance::Color(const vec3<float>& rgb)
{
    if (Devices::AParameter* p = mParameters[ColorName()])
        p->AsFloat3(rgb.x, rgb.y, rgb.z);
}

float LineStyleEffectInstance::Opacity() const
{
    const Devices::AParameter* p = mParameters[OpacityName()];
    return p ? p->AsFloat() : 1.0f;
}

void LineStyleEffectInstance::Opacity(float opacity)
{
    if (Devices::AParameter* p = mParameters[OpacityName()])
        p->AsFloat(opacity);
}

// Goes by the opacity alone: at opacity 1 the answer is false even though the pixel stage gives
// cut fragments alpha 0. ShaderRendererItem therefore sets its blending without asking.
bool LineStyleEffectInstance::IsTransparent(const Devices::ADrawContext&, const vec4<float>*) const
{
    return Opacity() < 1.0f;
}

Devices::EffectInstance* LineStyleEffectInstance::Create(Devices::ARenderEffect* effect)
{
    return new LineStyleEffectInstance(effect);
}

Devices::ARenderEffect* LineStyleEffectInstance::AcquireEffect(Devices::AVirtualDevice& device)
{
    static Objects::UString* const kGLCore = Objects::Intern(u"VirtualDeviceGLCore");
    if (!device.GetInterface(kGLCore))
        return nullptr;
    Devices::EffectCache& cache = device.Caches().Effects();
    if (Devices::ARenderEffect* effect = cache.Find(EffectName()))
        return effect;
    // The size less 1 leaves out the literal's terminating zero.
    Devices::ARenderEffect* effect =
        cache.Acquire(kLineStyleEffectGL, sizeof kLineStyleEffectGL - 1, EffectName(), nullptr, 0, &device);
    // Set only when the effect was not in the cache; a later Find returns the same effect with its
    // factory in place.
    if (effect)
        effect->SetInstanceFactory(&LineStyleEffectInstance::Create);
    return effect;
}

Objects::UString* LineStyleEffectInstance::NameFor(uint32_t argb)
{
    // The signed cast makes opaque colours negative: 0xFFFF0000 ends in "#-65536".
    const int32_t value = static_cast<int32_t>(argb);
    const std::string text = "Vyx.Graphics.LineStyleEffectInstance#" + std::to_string(value);
    return Objects::Intern(std::u16string(text.begin(), text.end()));
}

LineStyleEffectInstance* LineStyleEffectInstance::Acquire(Devices::AVirtualDevice& device, uint32_t argb)
{
    Devices::ARenderEffect* effect = AcquireEffect(device);
    if (!effect)
        return nullptr;
    auto* instance = new LineStyleEffectInstance(effect);
    instance->AddRef();
    instance->Name(NameFor(argb));
    // 0x80FF0000 gives colour (1, 0, 0) and opacity 128 / 255, about 0.502.
    instance->Color({static_cast<float>((argb >> 16) & 0xff) / 255.0f, static_cast<float>((argb >> 8) & 0xff) / 255.0f,
                     static_cast<float>(argb & 0xff) / 255.0f});
    instance->Opacity(static_cast<float>((argb >> 24) & 0xff) / 255.0f);
    return instance;
}
} // namespace Vyx::Graphics
