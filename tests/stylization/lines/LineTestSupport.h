/*
 * Builders for the line tests: meshes made from plain float and index lists, a square, and an
 * empty position-only buffer, plus a reader for positions. Meshes and buffers come back in AutoPtr
 * holders, so a test keeps the holder for as long as it uses the object.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/model/AutoPtr.h"
#include "stylization/lines/EditableLineBuffer.h"

namespace Vyx::Graphics::Testing
{
// A position-only format (three floats).
inline Devices::AVertexFormat* PositionFormat()
{
    return Devices::FormatCache::Acquire(Devices::eVFPosition);
}

// A line mesh of points (x, y, z per vertex) with optional 16-bit indices.
inline Objects::AutoPtr<Devices::SimpleMesh> LineMesh(const std::vector<float>& xyz,
                                                       const std::vector<uint16_t>& indices = {},
                                                       Objects::EPrimitiveType type = Objects::EPRIMITIVE_LINELIST)
{
    auto* vb = new Devices::AVertexBuffer(PositionFormat(), int(xyz.size() / 3), xyz.data());
    // An empty list means no index buffer at all, and the vertices are then used in order. The 2
    // is the element size in bytes.
    Devices::AIndexBuffer* ib =
        indices.empty() ? nullptr : new Devices::AIndexBuffer(int(indices.size()), 2, indices.data());
    return Objects::AutoPtr<Devices::SimpleMesh>(new Devices::SimpleMesh(type, vb, ib));
}

// Square corners 0..3 at (0,0) (1,0) (1,1) (0,1).
inline std::vector<float> Square()
{
    return {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
}

// `v` counts the buffer's own vertices, not those of the source mesh. Channel 0 must hold packed
// three-float positions, and neither that nor the range of `v` is checked.
inline vec3<float> PositionOf(const EditableLineBuffer& b, int v)
{
    const ChannelDesc& c = b.VertexChannel(0);
    const float* p = reinterpret_cast<const float*>(c.Stream()) + 3 * v;
    return vec3<float>(p[0], p[1], p[2]);
}

// A buffer of one position channel.
inline Objects::AutoPtr<EditableLineBuffer> PositionBuffer()
{
    return Objects::AutoPtr<EditableLineBuffer>(new EditableLineBuffer(PositionFormat()));
}
} // namespace Vyx::Graphics::Testing
