#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
class MeshData;

// For every welded vertex (a binding representative), the valid triangles
// that use it or a vertex welded with it, in ascending order.
class VYX_DEVICES_API MeshVertexFaceChannel
{
public:
    bool Build(const MeshData& mesh);
    // The faces of representative vertex v and their count.
    const int* Faces(int v, int& count) const
    {
        const size_t i = size_t(v);
        count = mStart[i + 1] - mStart[i];
        return mFaces.data() + mStart[i];
    }

private:
    std::vector<int> mStart; // vertex count + 1 offsets into mFaces
    std::vector<int> mFaces;
};
} // namespace Vyx::Devices
