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

LightInstance* GraphicScheme::GetActivatedLight(int index) const
{
    int seen = 0;
    for (const auto& light : mLights)
        if (light && light->Enabled() && seen++ == index)
            return light.Get();
    return nullptr;
}

bool GraphicScheme::AddLight(LightInstance* light)
{
    try
    {
        mLights.reserve(mLights.size() + 1);
        if (light)
            mInstances.reserve(mInstances.size() + 1);
    }
    catch (...)
    {
        // Out of memory: the light is not added.
        return false;
    }
    mLights.emplace_back(light);
    if (light)
        mInstances.emplace_back(light);
    return true;
}

void GraphicScheme::RemoveAllLights()
{
    std::erase_if(mInstances, [](const Vyx::Objects::AutoPtr<AFragmentInstance>& i)
                  { return i->GetInterface(LightInstance::InterfaceID()) != nullptr; });
    mLights.clear();
}

AFragmentInstance* GraphicScheme::Instance(int index) const
{
    if (index < 0 || index >= InstanceCount())
        return nullptr;
    return mInstances[static_cast<size_t>(index)].Get();
}

bool GraphicScheme::AddInstance(AFragmentInstance* instance)
{
    if (!instance)
        return false;
    auto* light = static_cast<LightInstance*>(instance->GetInterface(LightInstance::InterfaceID()));
    if (light)
        return AddLight(light);
    try
    {
        mInstances.emplace_back(instance);
    }
    catch (...)
    {
        // Out of memory: the instance is not added.
        return false;
    }
    return true;
}

void GraphicScheme::RemoveAllInstances()
{
    mInstances.clear();
    mLights.clear();
}

} // namespace Vyx::Devices
