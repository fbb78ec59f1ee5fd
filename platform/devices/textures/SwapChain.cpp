/*
 * Gives a presentable target its class identity and a stereo eye choice that accepts mono alone.
 */
#include "platform/devices/textures/SwapChain.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* ASwapChain::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ASwapChain");
    return id;
}

void* ASwapChain::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ATarget::GetInterface(id);
}

Vyx::Objects::UString* ASwapChain::ClassName()
{
    return InterfaceID();
}

bool ASwapChain::StereoActiveBuffer(EStereoActiveEye eye)
{
    // A refused eye leaves the earlier choice in place, so ActiveEye keeps answering eStereoMono.
    if (eye != eStereoMono)
        return false;
    mEye = eye;
    return true;
}

} // namespace Vyx::Devices
