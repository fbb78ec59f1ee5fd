/*
 * Answers interface queries for environment instances: its own interned id is matched by pointer,
 * any other id goes to the base class, and the class name is that same id.
 */
#include "platform/devices/schemes/EnvironmentInstance.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* EnvironmentInstance::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"Vyx.Devices.EnvironmentInstance");
    return id;
}

void* EnvironmentInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AFragmentInstance::GetInterface(id);
}

Vyx::Objects::UString* EnvironmentInstance::ClassName()
{
    return InterfaceID();
}

} // namespace Vyx::Devices
