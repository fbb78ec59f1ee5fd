/*
 * Provides the effect instance that fragment effects create through their instance factory. Create
 * has the form the factory expects, Clone passes a copy through Completed, and FragmentEffect
 * leads from an instance back to its effect.
 */
#include "platform/devices/effects/FragmentEffectInstance.h"

#include "platform/devices/effects/FragmentEffect.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

AFragmentEffectInstance::AFragmentEffectInstance(ARenderEffect* effect) : EffectInstance(effect) {}

Vyx::Objects::UString* AFragmentEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"AFragmentEffectInstance");
    return id;
}

void* AFragmentEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return EffectInstance::GetInterface(id);
}

Vyx::Objects::UString* AFragmentEffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* AFragmentEffectInstance::Clone()
{
    return Completed(new AFragmentEffectInstance(*this));
}

AFragmentEffect* AFragmentEffectInstance::FragmentEffect() const
{
    // The query comes first because any ARenderEffect can be passed to the constructor. The cast
    // is exact, as AFragmentEffect answers its own id with its own pointer.
    return mEffect ? static_cast<AFragmentEffect*>(mEffect->GetInterface(AFragmentEffect::InterfaceID()))
                   : nullptr;
}

EffectInstance* AFragmentEffectInstance::Create(ARenderEffect* effect)
{
    return new AFragmentEffectInstance(effect);
}

} // namespace Vyx::Devices
