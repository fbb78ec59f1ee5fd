/*
 * Adds the class identity, cloning and creation of the dashed segment instance on top of the line
 * base, which holds the dash and gap accessors. Acquire asks the base for an instance by effect
 * name and hands it on only if it is of this class.
 */
#include "platform/devices/effects/lines/PatternedLineSegmentEffectInstance.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

PatternedLineSegmentEffectInstance::PatternedLineSegmentEffectInstance(ARenderEffect* effect) : ALineEffectInstance(effect) {}

Vyx::Objects::UString* PatternedLineSegmentEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.PatternedLineSegmentEffectInstance");
    return id;
}

void* PatternedLineSegmentEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    // Ids not matched here go on to the line base, so the instance also answers to the base's id.
    return ALineEffectInstance::GetInterface(id);
}

Vyx::Objects::UString* PatternedLineSegmentEffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* PatternedLineSegmentEffectInstance::Clone()
{
    return Completed(new PatternedLineSegmentEffectInstance(*this));
}

EffectInstance* PatternedLineSegmentEffectInstance::Create(ARenderEffect* effect)
{
    return new PatternedLineSegmentEffectInstance(effect);
}

PatternedLineSegmentEffectInstance* PatternedLineSegmentEffectInstance::Acquire(AVirtualDevice& device)
{
    EffectInstance* made = AcquireEffect(device, u"Stock_PatternedLineSegment");
    auto* instance = made ? static_cast<PatternedLineSegmentEffectInstance*>(made->GetInterface(InterfaceID())) : nullptr;
    // An instance of another class is of no use to the caller and would leak once null is
    // returned, so it is deleted here.
    if (made && !instance)
        made->Delete();
    return instance;
}

} // namespace Vyx::Devices
