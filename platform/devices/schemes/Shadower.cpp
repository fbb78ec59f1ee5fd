#include "platform/devices/schemes/Shadower.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* AShadower::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"Vyx.Devices.AShadower");
    return id;
}

void* AShadower::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* AShadower::ClassName()
{
    return InterfaceID();
}

} // namespace Vyx::Devices
