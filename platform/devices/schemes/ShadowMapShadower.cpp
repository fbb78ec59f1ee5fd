/*
 * Gives the shadower its run-time identity: GetInterface compares interned ids by pointer and
 * passes other ids to AShadower, so queries for the base still succeed.
 */
#include "platform/devices/schemes/ShadowMapShadower.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* ShadowMapShadower::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"Vyx.Devices.ShadowMapShadower");
    return id;
}

void* ShadowMapShadower::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AShadower::GetInterface(id);
}

Vyx::Objects::UString* ShadowMapShadower::ClassName()
{
    return InterfaceID();
}

} // namespace Vyx::Devices
