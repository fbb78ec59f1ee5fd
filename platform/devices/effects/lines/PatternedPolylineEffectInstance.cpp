/*
 * Gives dashed-polyline effect instances their identity, copying and creation, and passes other
 * interface queries to ALineEffectInstance. Acquire gets an instance by effect name from
 * AcquireEffect, then asks it for InterfaceID's interface to confirm the class before casting.
 */
#include "platform/devices/effects/lines/PatternedPolylineEffectInstance.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

PatternedPolylineEffectInstance::PatternedPolylineEffectInstance(ARenderEffect* effect) : ALineEffectInstance(effect) {}

Vyx::Objects::UString* PatternedPolylineEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.PatternedPolylineEffectInstance");
    return id;
}

void* PatternedPolylineEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    // The test compares addresses, so a caller must pass the pointer InterfaceID returns, not
    // another string with the same text.
    if (id == InterfaceID())
        return this;
    return ALineEffectInstance::GetInterface(id);
}

Vyx::Objects::UString* PatternedPolylineEffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* PatternedPolylineEffectInstance::Clone()
{
    return Completed(new PatternedPolylineEffectInstance(*this));
}

EffectInstance* PatternedPolylineEffectInstance::Create(ARenderEffect* effect)
{
    return new PatternedPolylineEffectInstance(effect);
}

PatternedPolylineEffectInstance* PatternedPolylineEffectInstance::Acquire(AVirtualDevice& device)
{
    EffectInstance* made = AcquireEffect(device, u"Stock_PatternedPolyline");
    auto* instance = made ? static_cast<PatternedPolylineEffectInstance*>(made->GetInterface(InterfaceID())) : nullptr;
    // An instance that does not answer to this class would be left without an owner, so it goes
    // before null is returned.
    if (made && !instance)
        made->Delete();
    return instance;
}

} // namespace Vyx::Devices
