/*
 * Implements the interface lookup of the lighting settings, the shader stage set and the light,
 * and the light's hold on its fragment instance. Each class answers its own interned id and leaves
 * others to ARefCounted. The light owns one reference to its fragment instance, which the
 * destructor drops by setting null.
 */
#include "platform/devices/effects/GraphicScheme.h"

#include "platform/devices/effects/Fragment.h"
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
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* LightInstance::ClassName()
{
    return InterfaceID();
}

void LightInstance::Fragment(AFragmentInstance* fragment)
{
    // Adding before releasing keeps the instance alive when it is set again. The member is changed
    // before the release, so it never points to an object that the release has destroyed.
    if (fragment)
        fragment->AddRef();
    AFragmentInstance* old = mFragment;
    mFragment = fragment;
    if (old)
        old->ReleaseRef();
}

} // namespace Vyx::Devices
