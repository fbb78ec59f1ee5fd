/*
 * Maps a mesh's vertex and index buffers for reading and checks them in full, so that Index and
 * Position can then read without checks of their own. Open validates the layout, maps the
 * vertices, then maps the indices and tests each entry; a failure leaves the object closed. The
 * buffers are held by plain pointer and unmapped by Close, so they must outlive the open state.
 */
#include "hiddenline/raster/MeshPositions.h"

#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SimpleMesh.h"

namespace Vyx
{
namespace Graphics
{
MeshPositions::~MeshPositions()
{
    Close();
}

void MeshPositions::Close()
{
    // Unmaps only what Open mapped, while the pointers still tell; clearing them afterwards makes
    // a second Close harmless.
    if (mPositions && mVertexBuffer)
        mVertexBuffer->UnMap(mStream);
    if (mIndices && mIndexBuffer)
        mIndexBuffer->UnMap();
    mVertexBuffer = nullptr;
    mIndexBuffer = nullptr;
    mPositions = nullptr;
    mIndices = nullptr;
    mVertexCount = mElementCount = 0;
}

MeshPositions::EStatus MeshPositions::Open(Devices::SimpleMesh& mesh)
{
    // Releases an earlier mesh first, so its mappings are not lost when the members are
    // overwritten.
    Close();
    Devices::AVertexBuffer* vb = mesh.VertexBuffer();
    if (!vb)
        return EStatus::eNoVertexBuffer;
    Devices::AVertexFormat* format = vb->VertexFormat();
    if (!format || format->PositionElement() < 0)
        return EStatus::eNoPositions;
    const int stream = format->StreamOfSemantic(Devices::eUsagePosition);
    const int offset = format->OffsetOfSemantic(Devices::eUsagePosition);
    const int stride = vb->Stride(stream < 0 ? 0 : stream);
    const int count = vb->VertexCount();
    // Offset and stride count floats, and the three coordinates must fit in one stride: with
    // stride 6, offset 3 passes and offset 4 is refused.
    if (stream < 0 || offset < 0 || stride < 3 || offset + 3 > stride || count < 0)
        return EStatus::eNoPositions;
    // The last vertex needs only its position, not a full stride: 4 vertices of stride 8 at offset
    // 0 need (24 + 3) * 4 = 108 bytes.
    if (count > 0 && (size_t(offset) + size_t(count - 1) * size_t(stride) + 3) * sizeof(float) > vb->StreamSize(stream))
        return EStatus::eNoPositions;
    const void* data = count > 0 ? vb->Map(stream, 1) : nullptr;
    if (count > 0 && !data)
        return EStatus::eUnreadable;
    // An empty buffer was never mapped, so none is kept for Close to unmap.
    mVertexBuffer = count > 0 ? vb : nullptr;
    mStream = stream;
    mPositions = static_cast<const float*>(data);
    mStride = stride;
    mOffset = offset;
    mVertexCount = count;
    // Without an index buffer the vertices are drawn in order, so this count stands.
    mElementCount = count;
    Devices::AIndexBuffer* ib = mesh.IndexBuffer();
    if (!ib)
        return EStatus::eOk;
    const int n = ib->ElementCount();
    const int size = ib->ElementSize();
    if (size != 2 && size != 4)
    {
        // The vertex buffer is already mapped here, so each failure from now on must close.
        Close();
        return EStatus::eBadIndexFormat;
    }
    const void* indices = n > 0 ? ib->Map(1) : nullptr;
    if (n > 0 && !indices)
    {
        Close();
        return EStatus::eUnreadable;
    }
    mIndexBuffer = n > 0 ? ib : nullptr;
    mIndices = indices;
    mIndexSize = size;
    mElementCount = n;
    // Index reads the members set just above, so they must be in place before this loop. With no
    // vertices, any index entry is refused.
    for (int k = 0; k < n; ++k)
    {
        if (Index(k) >= static_cast<uint32_t>(count))
        {
            Close();
            return EStatus::eIndexOutOfRange;
        }
    }
    return EStatus::eOk;
}

const char16_t* MeshPositions::Describe(EStatus status)
{
    switch (status)
    {
    case EStatus::eOk:
        return u"";
    case EStatus::eNoVertexBuffer:
        return u"the mesh has no vertex buffer";
    case EStatus::eNoPositions:
        return u"the mesh's vertex buffer holds no readable positions";
    case EStatus::eIndexOutOfRange:
        return u"an index of the mesh lies beyond its vertices";
    case EStatus::eBadIndexFormat:
        return u"the mesh's index entries are neither 16 nor 32 bits";
    case EStatus::eUnreadable:
        return u"the mesh's buffers could not be mapped for reading";
    }
    // Reached only by a value outside the enumeration.
    return u"";
}
} // namespace Graphics
} // namespace Vyx
