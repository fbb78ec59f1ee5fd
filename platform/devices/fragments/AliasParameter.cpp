#include "platform/devices/fragments/AliasParameter.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

AliasParameter::AliasParameter(AFragment* parent, Vyx::Objects::UString* name, AParameter* aliased)
    : OutParameter(parent, name, aliased ? aliased->Type() : eUntyped), mAliased(aliased)
{
    if (mAliased)
        mAliased->AddRef();
}

AliasParameter::AliasParameter(const AliasParameter& other)
    : OutParameter(other), mAliased(other.mAliased)
{
    if (mAliased)
        mAliased->AddRef();
}

AliasParameter::~AliasParameter()
{
    if (mAliased)
        mAliased->ReleaseRef();
}

Vyx::Objects::UString* AliasParameter::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AliasParameter");
    return id;
}

void* AliasParameter::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return OutParameter::GetInterface(id);
}

Vyx::Objects::UString* AliasParameter::ClassName()
{
    return InterfaceID();
}

AParameter* AliasParameter::Clone() const
{
    auto* copy = new AliasParameter(*this);
    if (copy && copy->CopyFailed())
    {
        copy->Delete();
        return nullptr;
    }
    return copy;
}

} // namespace Vyx::Devices
