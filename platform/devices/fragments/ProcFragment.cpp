/*
 * Gives procedural fragments their fixed fragment type and their identity, passing interface ids
 * it does not know on to AFragment.
 */
#include "platform/devices/fragments/ProcFragment.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

AProcFragment::AProcFragment(CreationType creation) : mCreation(creation)
{
    FragmentType(kProceduralFragmentType);
}

Vyx::Objects::UString* AProcFragment::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AProcFragment");
    return id;
}

void* AProcFragment::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AFragment::GetInterface(id);
}

Vyx::Objects::UString* AProcFragment::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::UString* AProcFragment::SuperClass()
{
    // Unlike the interface id this has no namespace prefix; ShadeFragment does not override it and
    // so answers with it too.
    static Vyx::Objects::UString* name = Vyx::Objects::Intern(u"AProcFragment");
    return name;
}

} // namespace Vyx::Devices
