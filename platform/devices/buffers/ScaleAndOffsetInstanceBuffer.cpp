#include "platform/devices/buffers/ScaleAndOffsetInstanceBuffer.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* ScaleAndOffsetInstanceBuffer::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ScaleAndOffsetInstanceBuffer");
    return id;
}

void* ScaleAndOffsetInstanceBuffer::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return BaseInstanceBuffer::GetInterface(id);
}

Vyx::Objects::UString* ScaleAndOffsetInstanceBuffer::ClassName()
{
    return InterfaceID();
}

} // namespace Vyx::Devices
