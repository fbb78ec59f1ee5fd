#include "platform/devices/textures/RenderTexture.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* ARenderTexture::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ARenderTexture");
    return id;
}

void* ARenderTexture::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

} // namespace Vyx::Devices
