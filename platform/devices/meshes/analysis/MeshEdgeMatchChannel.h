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
    // No edge at this corner: its triangle is degenerate or invalid, or it
    // repeats an earlier triangle (the same welded vertices in the same
    // turn), whose edges stand for both.
    static constexpr int kNoEdge = -2;
    // A non-manifold edge, shared by more than two triangles or by two that
    // run it the same way: kNonManifold at the lowest corner on it (where the
    // edge is made), kNonManifoldRepeat at its other corners.
    static constexpr int kNonManifold = -3;
    static constexpr int kNonManifoldRepeat = -4;

    // Needs the mesh's vertex-face channel.
    bool Build(const MeshData& mesh);
    int CornerCount() const { return static_cast<int>(mTwin.size()); }
    int Twin(int corner) const { return mTwin[size_t(corner)]; }
    const int* Twins() const { return mTwin.data(); }

    // The non-manifold edges, by their lowest corners in ascending order,
    // each with the faces on it (those of all its corners, in corner order).
    int SharedEdgeCount() const { return static_cast<int>(mShared.size()); }
    int SharedEdgeCorner(int edge) const { return mShared[size_t(edge)]; }
    const int* SharedEdgeFaces(int edge, int& count) const
    {
        count = mSharedStart[size_t(edge) + 1] - mSharedStart[size_t(edge)];
        return mSharedFaces.data() + mSharedStart[size_t(edge)];
    }

private:
    bool GroupSharedEdges(const MeshData& mesh);

    std::vector<int> mTwin;
    std::vector<int> mShared, mSharedStart, mSharedFaces;
};
} // namespace Vyx::Devices
