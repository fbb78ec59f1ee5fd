#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
class MeshData;

// The twin of every corner: the corner at which the neighbouring triangle
// starts the same (welded) edge in the opposite direction. A corner c names
// the edge from its vertex to the vertex of the next corner of its triangle.
class VYX_DEVICES_API MeshEdgeMatchChannel
{
public:
    // A boundary edge: no triangle on the other side.
    static constexpr int kBoundary = -1;
    // No edge at all: the corner's triangle is degenerate or invalid, or the
    // edge is shared by more than two triangles or by two of the same
    // orientation (non-manifold); such corners give no edge.
    static constexpr int kNoEdge = -2;

    // Needs the mesh's vertex-face channel.
    bool Build(const MeshData& mesh);
    int CornerCount() const { return static_cast<int>(mTwin.size()); }
    int Twin(int corner) const { return mTwin[size_t(corner)]; }
    const int* Twins() const { return mTwin.data(); }

private:
    std::vector<int> mTwin;
};
} // namespace Vyx::Devices
