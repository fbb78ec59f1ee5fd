/*
 * Keeps a light's counted reference to its fragment instance and answers interface queries by
 * interned id, passing other ids on to EnvironmentInstance.
 */
#include "platform/devices/schemes/LightInstance.h"

#include "platform/devices/fragments/FragmentInstance.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

LightInstance::~LightInstance()
{
    Fragment(nullptr);
}

Vyx::Objects::UString* LightInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.LightInstance");
    return id;
}

void* LightInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return EnvironmentInstance::GetInterface(id);
}

Vyx::Objects::UString* LightInstance::ClassName()
{
    return InterfaceID();
}

// The new reference is taken before the old one is released, so setting the fragment already held
// cannot destroy it midway.
void LightInstance::Fragment(AFragmentInstance* fragment)
{
    if (fragment)
        fragment->AddRef();
    AFragmentInstance* old = mFragment;
    mFragment = fragment;
    if (old)
        old->ReleaseRef();
}

} // namespace Vyx::Devices
