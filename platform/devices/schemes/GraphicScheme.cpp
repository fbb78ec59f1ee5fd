#include "platform/devices/schemes/GraphicScheme.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* GraphicScheme::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.GraphicScheme");
    return id;
}

void* GraphicScheme::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* GraphicScheme::ClassName()
{
    return InterfaceID();
}

} // namespace Vyx::Devices
