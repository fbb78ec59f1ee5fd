/*
 * Manages the counted reference to a shadower's shader fragment, dropped on destruction, and
 * answers interface queries by interned id.
 */
#include "platform/devices/schemes/Shadower.h"

#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

AShadower::~AShadower()
{
    CreateShadowShader(nullptr);
}

Vyx::Objects::UString* AShadower::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"Vyx.Devices.AShadower");
    return id;
}

void* AShadower::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AFragmentInstance::GetInterface(id);
}

Vyx::Objects::UString* AShadower::ClassName()
{
    return InterfaceID();
}

// Despite its name this stores the given shader. AddRef precedes the release so that setting the
// same shader again cannot destroy it.
void AShadower::CreateShadowShader(ShadeFragment* shader)
{
    if (shader)
        shader->AddRef();
    ShadeFragment* old = mShadowShader;
    mShadowShader = shader;
    if (old)
        old->ReleaseRef();
}

} // namespace Vyx::Devices
