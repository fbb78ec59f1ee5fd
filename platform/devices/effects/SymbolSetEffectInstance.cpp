/*
 * Gives typed access to the values the point-symbol effect draws with. Each getter and setter
 * looks its parameter up by name in the instance's parameter set, so the class keeps no copy of a
 * value. Only the symbol size is sure to exist, since the constructor adds it when the effect
 * declares none; for the other parameters a getter falls back to null or false when the effect
 * lacks them. The id-colour switch also decides whether the symbols are drawn blended.
 */
#include "platform/devices/effects/SymbolSetEffectInstance.h"

#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
// The name is interned on the first call and the pointer kept, so later lookups do no string work.
Vyx::Objects::UString* TextureName()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"gAtlas");
    return n;
}
Vyx::Objects::UString* SizeName()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"SymbolSize");
    return n;
}
Vyx::Objects::UString* SingleChannelName()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"SingleChannel");
    return n;
}
Vyx::Objects::UString* IdColorsName()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"IdColors");
    return n;
}
constexpr float kDefaultSize = 16.0f;
} // namespace

SymbolSetEffectInstance::SymbolSetEffectInstance(ARenderEffect* effect) : EffectInstance(effect)
{
    // The instance carries its size whatever the effect declares.
    if (!mParameters[SizeName()])
    {
        // Reached only when the effect declares no size, so a declared default wins over the 16
        // pixels used here.
        auto* p = new AParameter(SizeName(), AParameter::eFloat);
        p->AsFloat(kDefaultSize);
        mParameters.Add(p);
    }
}

Vyx::Objects::UString* SymbolSetEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.SymbolSetEffectInstance");
    return id;
}

void* SymbolSetEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return EffectInstance::GetInterface(id);
}

Vyx::Objects::UString* SymbolSetEffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* SymbolSetEffectInstance::Clone()
{
    return Completed(new SymbolSetEffectInstance(*this));
}

EffectInstance* SymbolSetEffectInstance::Create(ARenderEffect* effect)
{
    return new SymbolSetEffectInstance(effect);
}

// Constructs this class directly instead of asking the effect for an instance, so the result's
// type does not depend on what the effect creates.
Vyx::Objects::ReturnPtr<SymbolSetEffectInstance> SymbolSetEffectInstance::Acquire(AVirtualDevice& device)
{
    static Vyx::Objects::UString* const name = Vyx::Objects::Intern(u"Stock_SymbolSet");
    ARenderEffect* effect = device.Caches().Effects().Acquire(name);
    if (!effect)
        return {};
    return Vyx::Objects::ReturnPtr<SymbolSetEffectInstance>(new SymbolSetEffectInstance(effect));
}

TextureInstance* SymbolSetEffectInstance::Texture() const
{
    const AParameter* p = mParameters[TextureName()];
    return p ? p->AsTexture() : nullptr;
}

void SymbolSetEffectInstance::Texture(TextureInstance* texture)
{
    if (AParameter* p = mParameters[TextureName()])
        p->AsTexture(texture);
}

float SymbolSetEffectInstance::SymbolSize() const
{
    const AParameter* p = mParameters[SizeName()];
    return p ? p->AsFloat() : kDefaultSize;
}

void SymbolSetEffectInstance::SymbolSize(float pixels)
{
    if (AParameter* p = mParameters[SizeName()])
        p->AsFloat(pixels);
}

// False means either that the switch is off or that the effect has no such parameter; the two look
// the same to the caller.
bool SymbolSetEffectInstance::SingleChannel() const
{
    const AParameter* p = mParameters[SingleChannelName()];
    return p && p->AsBool();
}

void SymbolSetEffectInstance::SingleChannel(bool single)
{
    if (AParameter* p = mParameters[SingleChannelName()])
        p->AsBool(single);
}

bool SymbolSetEffectInstance::IdColors() const
{
    const AParameter* p = mParameters[IdColorsName()];
    return p && p->AsBool();
}

bool SymbolSetEffectInstance::IdColors(bool ids)
{
    AParameter* p = mParameters[IdColorsName()];
    // After a false answer IdColors() still reads false and the instance still counts as
    // transparent, so the caller must not expect id colours from the draw.
    if (!p)
        return false;
    p->AsBool(ids);
    return true;
}

// Both arguments are ignored and the base class is not asked: the switch alone decides. An effect
// without the switch is therefore always reported as transparent.
bool SymbolSetEffectInstance::IsTransparent(const ADrawContext&, const vec4<float>*) const
{
    // Id colours are written whole or not at all.
    return !IdColors();
}

} // namespace Vyx::Devices
