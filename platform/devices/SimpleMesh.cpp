/*
 * Draws a mesh made of a vertex buffer and an optional index buffer, both held by reference.
 * Counts and the vertex format are read from the buffers on each call, so they follow a buffer
 * change, whereas the bounding box is stored and changes only when it is set or computed. Drawing
 * itself is left to the context's virtual device.
 */
#include "platform/devices/SimpleMesh.h"

#include <cstring>

#include "platform/devices/DrawContext.h"
#include "platform/devices/VertexBuffer.h"
#include "platform/devices/VertexFormat.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/objects/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* IRenderGeom::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.IRenderGeom");
    return id;
}

void* IRenderGeom::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* IConsolidateableGeom::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.IConsolidateableGeom");
    return id;
}

SimpleMesh::SimpleMesh(int primitiveType, AVertexBuffer* vertices, AIndexBuffer* indices,
                       const Vyx::Objects::Box3* box)
    : mType(primitiveType)
{
    // The buffers come first because ComputeBox reads the vertices through mVertices. A box from
    // the caller is copied and spares the scan.
    VertexBuffer(vertices);
    IndexBuffer(indices);
    if (box)
        mBox = *box;
    else
        ComputeBox();
}

SimpleMesh::~SimpleMesh()
{
    if (mVertices)
        mVertices->ReleaseRef();
    if (mIndices)
        mIndices->ReleaseRef();
}

Vyx::Objects::UString* SimpleMesh::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.SimpleMesh");
    return id;
}

void* SimpleMesh::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    // The cast matters: the result is a void pointer, and this base may lie at another address
    // than the object's start.
    if (id == IConsolidateableGeom::InterfaceID())
        return static_cast<IConsolidateableGeom*>(this);
    return IRenderGeom::GetInterface(id);
}

Vyx::Objects::UString* SimpleMesh::ClassName()
{
    return InterfaceID();
}

int SimpleMesh::VertexCount() const
{
    return mVertices ? mVertices->VertexCount() : 0;
}

AVertexFormat* SimpleMesh::VertexFormat() const
{
    return mVertices ? mVertices->VertexFormat() : nullptr;
}

int SimpleMesh::PrimitiveCount() const
{
    // Elements are indices when there is an index buffer, else vertices. Bits outside the mask do
    // not affect the count.
    const int n = mIndices ? mIndices->ElementCount() : VertexCount();
    switch (mType & Vyx::Objects::kPrimitiveTypeMask)
    {
    case Vyx::Objects::EPRIMITIVE_POINTLIST:
    case Vyx::Objects::EPRIMITIVE_POINTSPRITE:
        return n;
    case Vyx::Objects::EPRIMITIVE_LINELIST:
        return n / 2;
    // Strips and fans share vertices between neighbours: 6 elements make 5 strip lines or 4 strip
    // triangles, but only 2 list triangles. The guards keep short input from giving a negative
    // count.
    case Vyx::Objects::EPRIMITIVE_LINESTRIP:
        return n > 1 ? n - 1 : 0;
    case Vyx::Objects::EPRIMITIVE_TRIANGLELIST:
        return n / 3;
    case Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP:
    case Vyx::Objects::EPRIMITIVE_TRIANGLEFAN:
        return n > 2 ? n - 2 : 0;
    default:
        return 0;
    }
}

// Takes the new reference before dropping the old, so passing the current buffer again cannot free
// it. The stored box is not recomputed here.
void SimpleMesh::VertexBuffer(AVertexBuffer* vertices)
{
    if (vertices)
        vertices->AddRef();
    if (mVertices)
        mVertices->ReleaseRef();
    mVertices = vertices;
}

void SimpleMesh::IndexBuffer(AIndexBuffer* indices)
{
    if (indices)
        indices->AddRef();
    if (mIndices)
        mIndices->ReleaseRef();
    mIndices = indices;
}

void SimpleMesh::ComputeBox()
{
    // Resetting first means that each early return below leaves a default box, not the one of
    // earlier vertices.
    mBox = Vyx::Objects::Box3();
    if (!mVertices || !mVertices->VertexFormat())
        return;
    const AVertexFormat* f = mVertices->VertexFormat();
    const int i = f->PositionElement();
    if (i < 0)
        return;
    // Both accepted types begin with three floats, which is all the loop reads; a fourth component
    // is ignored.
    const VertexField& field = f->Field(i);
    if (field.type != eFieldFloat3 && field.type != eFieldFloat4)
        return;
    // Held until the scan ends, since the loop reads the stream's memory directly.
    std::lock_guard<std::mutex> guard(mVertices->Lock());
    const uint8_t* data = mVertices->StreamData(field.stream);
    // Stride and offset count 4-byte units: with stride 8 and offset 3, vertex 2 has its position
    // at byte 2 * 32 + 12 = 76.
    const size_t stride = static_cast<size_t>(f->Stride(field.stream)) * 4;
    for (int v = 0; v < mVertices->VertexCount(); ++v)
    {
        float p[3];
        std::memcpy(p, data + static_cast<size_t>(v) * stride + static_cast<size_t>(field.offset) * 4,
                    sizeof(p));
        mBox.Include(vec3<float>{p[0], p[1], p[2]});
    }
}

// Without a device nothing is drawn. The draw argument is ignored, and the primitive type is
// passed on with all its bits.
void SimpleMesh::Draw(ADrawContext& context, int)
{
    if (AVirtualDevice* device = context.VirtualDevice())
        device->DrawMesh(context, mType, mVertices, mIndices);
}

} // namespace Vyx::Devices
