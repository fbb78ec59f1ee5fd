/*
 * Supplies identity, copying and creation for the effect instance that draws polylines in one
 * colour. Acquire looks the effect up by name through AcquireEffect and checks the result with
 * GetInterface before handing it out.
 */
#include "platform/devices/effects/lines/SolidPolylineEffectInstance.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

SolidPolylineEffectInstance::SolidPolylineEffectInstance(ARenderEffect* effect) : ALineEffectInstance(effect) {}

Vyx::Objects::UString* SolidPolylineEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.SolidPolylineEffectInstance");
    return id;
}

void* SolidPolylineEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    // Other identifiers go up the base chain, so an instance still answers for the interfaces of
    // its bases.
    return ALineEffectInstance::GetInterface(id);
}

Vyx::Objects::UString* SolidPolylineEffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* SolidPolylineEffectInstance::Clone()
{
    return Completed(new SolidPolylineEffectInstance(*this));
}

EffectInstance* SolidPolylineEffectInstance::Create(ARenderEffect* effect)
{
    return new SolidPolylineEffectInstance(effect);
}

SolidPolylineEffectInstance* SolidPolylineEffectInstance::Acquire(AVirtualDevice& device)
{
    EffectInstance* made = AcquireEffect(device, u"Stock_SolidPolyline");
    auto* instance = made ? static_cast<SolidPolylineEffectInstance*>(made->GetInterface(InterfaceID())) : nullptr;
    // Two failures end in null: no instance was made, or one of another class was, and only the
    // second leaves something to delete.
    if (made && !instance)
        made->Delete();
    return instance;
}

} // namespace Vyx::Devices
