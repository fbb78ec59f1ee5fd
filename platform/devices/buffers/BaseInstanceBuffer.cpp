#include "platform/devices/buffers/BaseInstanceBuffer.h"

#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

BaseInstanceBuffer::BaseInstanceBuffer(AVertexBuffer* buffer) : mBuffer(buffer)
{
    if (mBuffer)
        mBuffer->AddRef();
}

BaseInstanceBuffer::~BaseInstanceBuffer()
{
    if (mBuffer)
        mBuffer->ReleaseRef();
}

Vyx::Objects::UString* BaseInstanceBuffer::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.BaseInstanceBuffer");
    return id;
}

void* BaseInstanceBuffer::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* BaseInstanceBuffer::ClassName()
{
    return InterfaceID();
}

AVertexFormat* BaseInstanceBuffer::VertexFormat() const
{
    return mBuffer ? mBuffer->VertexFormat() : nullptr;
}

int BaseInstanceBuffer::InstanceCount() const
{
    return mBuffer ? mBuffer->VertexCount() : 0;
}

} // namespace Vyx::Devices
