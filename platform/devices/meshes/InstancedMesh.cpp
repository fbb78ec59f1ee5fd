#include "platform/devices/meshes/InstancedMesh.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/VertexBuffer.h"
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

InstancedMesh::InstancedMesh(int primitiveType, AVertexBuffer* vertices, AIndexBuffer* indices,
                             BaseInstanceBuffer* instances, const Vyx::Objects::Box3* box)
    : SimpleMesh(primitiveType, vertices, indices, box)
{
    InstanceBuffer(instances);
}

InstancedMesh::~InstancedMesh()
{
    InstanceBuffer(nullptr);
}

Vyx::Objects::UString* InstancedMesh::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.InstancedMesh");
    return id;
}

void* InstancedMesh::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return SimpleMesh::GetInterface(id);
}

Vyx::Objects::UString* InstancedMesh::ClassName()
{
    return InterfaceID();
}

void InstancedMesh::InstanceBuffer(BaseInstanceBuffer* instances)
{
    if (instances)
        instances->AddRef();
    BaseInstanceBuffer* old = mInstances;
    mInstances = instances;
    if (old)
        old->ReleaseRef();
}

void InstancedMesh::Draw(ADrawContext& context, int)
{
    AVirtualDevice* device = context.VirtualDevice();
    if (!device || !mInstances || !mInstances->Buffer() || mInstances->InstanceCount() <= 0)
        return;
    device->DrawMesh(context, PrimitiveType(), VertexBuffer(), IndexBuffer(), mInstances->Buffer());
}

} // namespace Vyx::Devices
