/*
 * Supplies identity, copying and creation for the effect instance that draws separate line
 * segments. Acquire has AcquireEffect make an instance by name and accepts it only if GetInterface
 * recognises this class's identifier.
 */
#include "platform/devices/effects/lines/SolidLineSegmentEffectInstance.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

SolidLineSegmentEffectInstance::SolidLineSegmentEffectInstance(ARenderEffect* effect) : ALineEffectInstance(effect) {}

Vyx::Objects::UString* SolidLineSegmentEffectInstance::InterfaceID()
{
    // The static is set on the first call and kept, so later calls return the same pointer, which
    // GetInterface compares by address.
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.SolidLineSegmentEffectInstance");
    return id;
}

void* SolidLineSegmentEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ALineEffectInstance::GetInterface(id);
}

Vyx::Objects::UString* SolidLineSegmentEffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* SolidLineSegmentEffectInstance::Clone()
{
    return Completed(new SolidLineSegmentEffectInstance(*this));
}

EffectInstance* SolidLineSegmentEffectInstance::Create(ARenderEffect* effect)
{
    return new SolidLineSegmentEffectInstance(effect);
}

SolidLineSegmentEffectInstance* SolidLineSegmentEffectInstance::Acquire(AVirtualDevice& device)
{
    EffectInstance* made = AcquireEffect(device, u"Stock_SolidLineSegment");
    // The cast from void* is valid because GetInterface returns `this` as exactly this class for
    // this identifier, not as a base pointer.
    auto* instance = made ? static_cast<SolidLineSegmentEffectInstance*>(made->GetInterface(InterfaceID())) : nullptr;
    if (made && !instance)
        made->Delete();
    return instance;
}

} // namespace Vyx::Devices
