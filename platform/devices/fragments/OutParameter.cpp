/*
 * Implements construction, interface lookup and copying for outputs; the connection count is kept
 * by InParameter::Connection, not here.
 */
#include "platform/devices/fragments/OutParameter.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

OutParameter::OutParameter(AFragment* parent, Vyx::Objects::UString* name, int type, int arraySize)
    : AFragmentParameter(parent, name, type, arraySize)
{
}

// A copy belongs to no graph yet: nothing is connected to it.
OutParameter::OutParameter(const OutParameter& other)
    : AFragmentParameter(other), mPersistent(other.mPersistent)
{
}

Vyx::Objects::UString* OutParameter::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.OutParameter");
    return id;
}

void* OutParameter::GetInterface(Vyx::Objects::UString* id)
{
    // The pointer leaves as void*, so the caller must cast it back to exactly OutParameter*, as
    // OutputOf does for the shader fragments.
    if (id == InterfaceID())
        return this;
    return AFragmentParameter::GetInterface(id);
}

Vyx::Objects::UString* OutParameter::ClassName()
{
    return InterfaceID();
}

AParameter* OutParameter::Clone() const
{
    auto* copy = new OutParameter(*this);
    // A copy that came out incomplete is deleted, and the caller gets null.
    if (copy && copy->CopyFailed())
    {
        copy->Delete();
        return nullptr;
    }
    return copy;
}

} // namespace Vyx::Devices
