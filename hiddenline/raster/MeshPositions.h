#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/Export.h"

namespace Vyx
{
namespace Devices
{
class SimpleMesh;
class AVertexBuffer;
class AIndexBuffer;
} // namespace Devices

namespace Graphics
{
// Read access to the positions and drawing order of a mesh, checked once:
// every position read lies inside its stream and every index entry names a
// vertex of the buffer. Maps the buffers for reading while open.
class VYX_GRAPHICS_API MeshPositions
{
public:
    enum class EStatus
    {
        eOk,
        eNoVertexBuffer,
        eNoPositions,      // no position field, or the stream is too short for it
        eIndexOutOfRange,  // an index entry beyond the vertices
        eBadIndexFormat,   // index entries neither 16 nor 32 bits
        eUnreadable,       // a buffer could not be mapped
    };

    MeshPositions() = default;
    ~MeshPositions();
    MeshPositions(const MeshPositions&) = delete;
    MeshPositions& operator=(const MeshPositions&) = delete;

    EStatus Open(Devices::SimpleMesh& mesh);
    void Close();

    int VertexCount() const { return mVertexCount; }
    // Elements in drawing order: the index count, or the vertex count.
    int ElementCount() const { return mElementCount; }
    uint32_t Index(int k) const
    {
        if (!mIndices)
            return static_cast<uint32_t>(k);
        return mIndexSize == 2 ? static_cast<const uint16_t*>(mIndices)[k] : static_cast<const uint32_t*>(mIndices)[k];
    }
    const float* Position(uint32_t vertex) const { return mPositions + mOffset + size_t(vertex) * size_t(mStride); }

    // A readable text for a failed status.
    static const char16_t* Describe(EStatus status);

private:
    Devices::AVertexBuffer* mVertexBuffer = nullptr;
    Devices::AIndexBuffer* mIndexBuffer = nullptr;
    int mStream = 0;
    const float* mPositions = nullptr;
    const void* mIndices = nullptr;
    int mIndexSize = 0;
    int mStride = 0;
    int mOffset = 0;
    int mVertexCount = 0;
    int mElementCount = 0;
};
} // namespace Graphics
} // namespace Vyx
