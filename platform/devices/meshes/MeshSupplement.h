#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/meshes/analysis/MeshBinding.h"
#include "platform/objects/Formats.h"

namespace Vyx::Devices
{
class AVertexBuffer;
class AIndexBuffer;
class AVertexFormat;

// Geometry helpers over buffers. An object of the class carries the welding
// that a mesh analysis made (MeshData): its vertex table and its binding.
class VYX_DEVICES_API MeshSupplement
{
public:
    // For each mesh-data vertex its vertex-buffer vertex, -1 when absent
    // (a vertex no usable triangle uses, or one without a finite position).
    const std::vector<int>& VertexTable() const { return mVertexTable; }
    std::vector<int>& VertexTable() { return mVertexTable; }
    const MeshBinding& Binding() const { return mBinding; }
    MeshBinding& Binding() { return mBinding; }

    // A new vertex buffer (its count 0: the caller takes it) holding the
    // vertices of `buffer` with one more field of this usage and type
    // (zeroed), appended to the first stream; null when the buffer already
    // has the usage, the type is unknown or memory runs out.
    static AVertexBuffer* AddField(AVertexBuffer* buffer, int usage, int type, bool = true, bool = false);

    // Fills the first texture-coordinate field (two floats) of every vertex
    // with planar coordinates of its position: u = (p - origin) . uAxis,
    // v = (p - origin) . vAxis. False when the buffer lacks a float position
    // or a two-float texture coordinate, or its data cannot be written.
    static bool CreatePlanarUV(AVertexBuffer* buffer, const float uAxis[3], const float vAxis[3],
                               const float origin[3], int = 0, void* = nullptr);

    // Gives *vertices the channels of format it lacks (normals from the faces, white
    // colours, draw order 1, zero texture coordinates). True when *vertices then has
    // them: either it had them already, or it was replaced by a new buffer (the caller's
    // reference to the old one is the caller's to drop; the new one has count 0).
    static bool ComputeMissingData(AVertexBuffer** vertices, AVertexFormat* format, AIndexBuffer* indices,
                                   Vyx::Objects::EPrimitiveType primitiveType, bool = false, bool = false);
    // Triangulates a simple planar polygon given by n vertex indices of a buffer into
    // (n - 2) * 3 indices (ear clipping, the polygon's own winding kept). False when
    // the polygon is degenerate or capacity is too small (indices then unchanged).
    static bool TriangulatePolygon(AVertexBuffer* vertices, int n, const uint32_t* polygon, uint32_t* indices,
                                   int capacity, void* = nullptr);

private:
    std::vector<int> mVertexTable;
    MeshBinding mBinding;
};

} // namespace Vyx::Devices
