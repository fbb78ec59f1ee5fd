#include "platform/devices/buffers/MultiDrawInstanceBuffer.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

MultiDrawInstanceBuffer::MultiDrawInstanceBuffer(AVertexBuffer* buffer) : BaseInstanceBuffer(buffer) {}

Vyx::Objects::UString* MultiDrawInstanceBuffer::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.MultiDrawInstanceBuffer");
    return id;
}

void* MultiDrawInstanceBuffer::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return BaseInstanceBuffer::GetInterface(id);
}

Vyx::Objects::UString* MultiDrawInstanceBuffer::ClassName()
{
    return InterfaceID();
}

} // namespace Vyx::Devices
