#pragma once

#include <cstdint>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/Formats.h"

namespace Vyx::Devices
{
class AIndexBuffer;

// Corner-to-vertex access over the indices of a triangle list: corner c is
// index c, it belongs to triangle c / 3. The wrapper reads the buffer's data
// in place and holds no reference: the buffer must outlive it.
class VYX_DEVICES_API FaceWrapper
{
public:
    // `verticesPerFace` must be 3 and `type` a triangle list; any other
    // wrapper has no faces.
    FaceWrapper(const AIndexBuffer* indices, int verticesPerFace, int type);

    int FaceCount() const { return mFaces; }
    int CornerCount() const { return mFaces * 3; }
    // The vertex at a corner (0 <= corner < CornerCount()).
    uint32_t Vertex(int corner) const
    {
        return mShort ? static_cast<const uint16_t*>(mData)[corner] : static_cast<const uint32_t*>(mData)[corner];
    }
    uint32_t Vertex(int face, int k) const { return Vertex(face * 3 + k); }
    static int NextCorner(int corner) { return 3 * (corner / 3) + (corner + 1) % 3; }

private:
    const void* mData = nullptr;
    bool mShort = false;
    int mFaces = 0;
};
} // namespace Vyx::Devices
