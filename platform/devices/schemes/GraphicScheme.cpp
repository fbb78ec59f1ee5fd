#include "platform/devices/schemes/GraphicScheme.h"

#include "platform/devices/schemes/LightInstance.h"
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

LightInstance* GraphicScheme::Light(int index) const
{
    if (index < 0 || index >= LightCount())
        return nullptr;
    return mLights[static_cast<size_t>(index)].Get();
}

bool GraphicScheme::AddLight(LightInstance* light)
{
    try
    {
        mLights.emplace_back(light);
    }
    catch (...)
    {
        // Out of memory: the light is not added.
        return false;
    }
    return true;
}

} // namespace Vyx::Devices
