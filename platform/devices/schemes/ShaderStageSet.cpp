/*
 * Gives the stage set its run-time identity: ids are interned strings, so GetInterface matches
 * them by pointer and passes other ids to the reference-counted base.
 */
#include "platform/devices/schemes/ShaderStageSet.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* ShaderStageSet::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ShaderStageSet");
    return id;
}

void* ShaderStageSet::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* ShaderStageSet::ClassName()
{
    return InterfaceID();
}

} // namespace Vyx::Devices
