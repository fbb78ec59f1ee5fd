/*
 * Ties an input to the output feeding it: Connection() changes the held reference and the output's
 * count of inputs together, and the destructor goes through it as well.
 */
#include "platform/devices/fragments/InParameter.h"

#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

InParameter::InParameter(AFragment* parent, Vyx::Objects::UString* name, int type, int arraySize, int subType)
    : AFragmentParameter(parent, name, type, arraySize, subType)
{
}

// A copy keeps the value, not the connection (the copy belongs to no graph).
InParameter::InParameter(const InParameter& other)
    : AFragmentParameter(other), mEvaluatedByOwner(other.mEvaluatedByOwner)
{
}

InParameter::~InParameter()
{
    // Gives back the reference and the count; otherwise the output would go on counting an input
    // that is gone.
    Connection(nullptr);
}

Vyx::Objects::UString* InParameter::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.InParameter");
    return id;
}

void* InParameter::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AFragmentParameter::GetInterface(id);
}

Vyx::Objects::UString* InParameter::ClassName()
{
    return InterfaceID();
}

AParameter* InParameter::Clone() const
{
    auto* copy = new InParameter(*this);
    if (copy && copy->CopyFailed())
    {
        copy->Delete();
        return nullptr;
    }
    return copy;
}

void InParameter::Connection(OutParameter* output)
{
    // Setting the same output again must not count it twice.
    if (output == mConnection)
        return;
    // The new output is taken before the old one is released, in case only the old one kept it
    // alive.
    if (output)
    {
        output->AddRef();
        output->ConnectionCount(output->ConnectionCount() + 1);
    }
    if (mConnection)
    {
        // Counted down first, because the release may destroy the output.
        mConnection->ConnectionCount(mConnection->ConnectionCount() - 1);
        mConnection->ReleaseRef();
    }
    mConnection = output;
}

} // namespace Vyx::Devices
