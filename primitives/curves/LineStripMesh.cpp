/*
 * Turns a list of points into a line strip mesh on the context's virtual device: the positions go
 * into a builder, the builder makes a vertex buffer, and the mesh is built around it. Each step
 * that fails ends in null, so callers must check the result.
 */
#include "primitives/curves/LineStripMesh.h"

#include <new>

#include "foundation/LineMeshCounters.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
template <class T>
Devices::SimpleMesh* BuildLineStripMesh(Devices::ADrawContext& dc, const Objects::ListOfPoints3D<T>& points)
{
    // One line needs two points, so an empty list or a single point gives no mesh.
    if (points.Count() < 2)
        return nullptr;
    Devices::VertexBufferBuilder builder(Devices::FormatCache::Acquire(1));
    // The points are read as a flat run of T, so they must be packed as three values each: 4
    // points are 12 values.
    if (builder.AddPositions(points.Count(), reinterpret_cast<const T*>(points.Data())) < 0)
        return nullptr;
    Objects::AutoPtr<Devices::AVertexBuffer> vb(builder.ToVertexBuffer(dc.VirtualDevice(), 0, 3, 2, true));
    if (!vb.Get())
        return nullptr;
    auto* mesh =
        new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_LINESTRIP, vb.Get(), nullptr, nullptr);
    // Counted only once the mesh exists, so failed attempts do not raise the counters.
    if (mesh)
        LineMeshCounters::CountMesh(static_cast<uint32_t>(vb->VertexCount()));
    return mesh;
}

template VYX_GRAPHICS_API Devices::SimpleMesh*
BuildLineStripMesh<float>(Devices::ADrawContext&, const Objects::ListOfPoints3D<float>&);
template VYX_GRAPHICS_API Devices::SimpleMesh*
BuildLineStripMesh<double>(Devices::ADrawContext&, const Objects::ListOfPoints3D<double>&);
} // namespace Graphics
} // namespace Vyx
