#include "platform/devices/meshes/InstancedMesh.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

InstancedMesh::InstancedMesh(Vyx::Objects::EPrimitiveType primitiveType, AVertexBuffer* vertices,
                             AIndexBuffer* indices, BaseInstanceBuffer* instances,
                             const Vyx::Objects::Box3* box)
    : SimpleMesh(primitiveType, vertices, indices, box), mBoxGiven(box != nullptr)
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
    if (!mBoxGiven)
        IncludeInstances();
}

void InstancedMesh::IncludeInstances()
{
    ComputeBox();
    if (!mInstances || ModelBox().IsEmpty())
        return;
    const Vyx::Objects::Box3 model = ModelBox();
    Vyx::Objects::Box3 all;
    Vyx::Objects::ADevMatrix m;
    for (int j = 0; mInstances->InstanceMatrix(j, m); ++j)
        for (int c = 0; c < 8; ++c)
            all.Include(m.TransformPoint(vec3<float>{(c & 1) ? model.mMax.x : model.mMin.x,
                                                     (c & 2) ? model.mMax.y : model.mMin.y,
                                                     (c & 4) ? model.mMax.z : model.mMin.z}));
    if (!all.IsEmpty())
        ModelBox(all);
}

void InstancedMesh::Draw(ADrawContext& context, int)
{
    AVirtualDevice* device = context.VirtualDevice();
    if (!device || !mInstances || !mInstances->Buffer() || mInstances->InstanceCount() <= 0)
        return;
    device->DrawMesh(context, PrimitiveType(), VertexBuffer(), IndexBuffer(), mInstances->Buffer());
}

} // namespace Vyx::Devices
