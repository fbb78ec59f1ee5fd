#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
class MeshData;

// For every welded vertex (a binding representative), the valid triangles
// that use it or a vertex welded with it, in ascending order, each named by
// its corner at the vertex (the triangle is corner / 3).
class VYX_DEVICES_API MeshVertexFaceChannel
{
public:
    bool Build(const MeshData& mesh);
    // The corners at representative vertex v and their count.
    const int* Corners(int v, int& count) const
    {
        const size_t i = size_t(v);
        count = mStart[i + 1] - mStart[i];
        return mCorners.data() + mStart[i];
    }

private:
    std::vector<int> mStart; // vertex count + 1 offsets into mCorners
    std::vector<int> mCorners;
};
} // namespace Vyx::Devices
