/*
 * Keeps one counted reference to a shader fragment, taken and dropped in a single setter that the
 * destructor also uses, and answers interface queries by comparing interned ids.
 */
#include "platform/devices/fragments/FragmentInstance.h"

#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

AFragmentInstance::~AFragmentInstance()
{
    ShaderFragment(nullptr);
}

Vyx::Objects::UString* AFragmentInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AFragmentInstance");
    return id;
}

void* AFragmentInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* AFragmentInstance::ClassName()
{
    return InterfaceID();
}

void AFragmentInstance::ShaderFragment(AFragment* fragment)
{
    // The new reference is taken before the old one is dropped, so setting the same fragment again
    // cannot destroy it in between.
    if (fragment)
        fragment->AddRef();
    AFragment* old = mFragment;
    mFragment = fragment;
    if (old)
        old->ReleaseRef();
}

} // namespace Vyx::Devices
