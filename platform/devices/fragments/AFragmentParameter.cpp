#include "platform/devices/fragments/AFragmentParameter.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

AFragmentParameter::AFragmentParameter(AFragment* parent, Vyx::Objects::UString* name, int type,
                                       int arraySize, int subType)
    : AParameter(name, type, arraySize, subType), mParent(parent)
{
}

Vyx::Objects::UString* AFragmentParameter::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AFragmentParameter");
    return id;
}

void* AFragmentParameter::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AParameter::GetInterface(id);
}

Vyx::Objects::UString* AFragmentParameter::ClassName()
{
    return InterfaceID();
}

AParameter* AFragmentParameter::Clone() const
{
    auto* copy = new AFragmentParameter(*this);
    if (copy && copy->CopyFailed())
    {
        copy->Delete();
        return nullptr;
    }
    return copy;
}

Vyx::Objects::UString* AFragmentParameter::InternalNameOf(AParameter* parameter)
{
    if (!parameter)
        return nullptr;
    auto* fp = static_cast<AFragmentParameter*>(parameter->GetInterface(InterfaceID()));
    return fp ? fp->InternalName() : parameter->Name();
}

} // namespace Vyx::Devices
