/*
 * Draws many index ranges of one vertex and index buffer pair through a single device call. The
 * base class holds the geometry and its box, while this class adds a counted reference to the
 * instance buffer and its own copy of the draw list. Drawing checks that the needed pieces are
 * present and passes them together to the context's device.
 */
#include "platform/devices/meshes/MultiDrawIndirectMesh.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

MultiDrawIndirectMesh::MultiDrawIndirectMesh(Vyx::Objects::EPrimitiveType primitiveType,
                                             AVertexBuffer* vertices, AIndexBuffer* indices,
                                             MultiDrawInstanceBuffer* instances,
                                             const AMultiDrawIndirectInventory& inventory,
                                             const Vyx::Objects::Box3* box, AVirtualDevice* device, int flags,
                                             int)
    : SimpleMesh(primitiveType, vertices, indices, box), mInventory(inventory), mDevice(device), mFlags(flags)
{
    // mInstances is still null here, so the setter takes its reference and has nothing to release.
    InstanceBuffer(instances);
}

MultiDrawIndirectMesh::~MultiDrawIndirectMesh()
{
    InstanceBuffer(nullptr);
}

Vyx::Objects::UString* MultiDrawIndirectMesh::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.MultiDrawIndirectMesh");
    return id;
}

void* MultiDrawIndirectMesh::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return SimpleMesh::GetInterface(id);
}

Vyx::Objects::UString* MultiDrawIndirectMesh::ClassName()
{
    return InterfaceID();
}

void MultiDrawIndirectMesh::InstanceBuffer(MultiDrawInstanceBuffer* instances)
{
    // The new buffer is referenced before the old one is released, so setting the same buffer
    // again cannot drop its last reference in between.
    if (instances)
        instances->AddRef();
    MultiDrawInstanceBuffer* old = mInstances;
    mInstances = instances;
    if (old)
        old->ReleaseRef();
}

void MultiDrawIndirectMesh::Draw(ADrawContext& context, int)
{
    // The device asked to draw is the context's, not the one stored at construction.
    AVirtualDevice* device = context.VirtualDevice();
    if (!device || !IndexBuffer() || !mInstances || !mInstances->Buffer() || mInventory.Count() == 0)
        return;
    device->DrawMeshIndirect(context, PrimitiveType(), VertexBuffer(), IndexBuffer(), mInstances->Buffer(),
                             mInventory);
}

} // namespace Vyx::Devices
