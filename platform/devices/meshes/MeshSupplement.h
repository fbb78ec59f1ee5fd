#pragma once

#include <cstdint>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"

namespace Vyx::Devices
{
class AVertexBuffer;
class AIndexBuffer;
class AVertexFormat;

// Geometry helpers over buffers.
class VYX_DEVICES_API MeshSupplement
{
public:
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
};

} // namespace Vyx::Devices
