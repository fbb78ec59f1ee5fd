#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
class MeshData;

// Silhouette extraction. Every valid triangle f has its dual vertex: its unit
// plane (n_f, d_f) with d_f = n_f . p_f (p_f its first corner). Seen from an
// eye point e the triangle faces the viewer when n_f . e - d_f > 0; under a
// parallel view of direction D when n_f . D < 0. The silhouette is exactly
// the set of interior edges between a triangle that faces the viewer and one
// that does not. Two boundary edges that run along each other the other way,
// their ends apart by rounding only (1e-6 of the model's size), count as one
// interior edge: a seam whose positions were computed twice (sin(2 pi) is not
// 0 in floats) does not break the silhouette. A non-manifold edge (more than
// two faces, or two running it the same way) is on the silhouette when its
// faces do not all face one way; such edges are few and tested one by one.
//
// The interior edges are sorted along a space-filling curve of their
// midpoints and grouped in a tree: leaves of a few neighbouring edges, each
// inner cluster the next few clusters of the level below. Every cluster
// bounds its faces' normals by a cone (axis a, |n - a| <= delta) and their
// planes' offsets relative to its centre, which bounds n . e - d over all its
// faces; a cluster whose bound has one sign holds no silhouette edge and is
// skipped with everything under it. A leaf tests its faces on their planes
// rounded to 16-bit normals and float offsets first; a face the rounding
// could have turned the other way is tested on its exact plane, so the
// silhouette is the exact one.
class VYX_DEVICES_API MeshDualVerticesChannel
{
public:
    // Needs the mesh's edge-match channel.
    bool Build(const MeshData& mesh);
    int EdgeCount() const { return static_cast<int>(mEdgeFaces.size() / 2); }

    // Append the silhouette as a line list: two model-space positions per edge.
    static bool GetPerspSilhouette(const vec3<float>& eye, std::vector<vec3<float>>& list, MeshData& mesh);
    static bool GetOrthoSilhouette(const vec3<float>& direction, std::vector<vec3<float>>& list, MeshData& mesh);

private:
    struct DualEdge
    {
        int v0, v1; // end points, in the direction of the creating corner
        int f, g;   // the two triangles, as planes of the edge's leaf
    };
    // 48 bytes, so that the clusters a test reads share few cache lines; its
    // bound is kept in floats, rounded outwards (the test itself runs in
    // doubles), so that it never culls what the exact bound would keep.
    struct Cluster
    {
        float centre[3];
        float axis[3];
        float deltaSquared;          // bounds |n - axis|^2 over the faces
        float offsetMin, offsetMax;  // bound n . (p - centre) over the faces
        int first;                   // the first edge
        int link;                    // a leaf's first plane; an inner cluster's first child
        uint8_t count;               // a leaf's edges
        uint8_t childCount;          // clusters of the level below; none for a leaf
        uint8_t planeCount;          // a leaf's planes
        uint8_t level;               // 0 for a leaf, one more each level up
    };
    template <class Facing> void Collect(const Facing& facing, std::vector<vec3<float>>& list) const;

    // Pairs boundary edges (their corners in `open`) that run along each
    // other within rounding of the model's size, lo and hi its box.
    void StitchSeams(const MeshData& mesh, const std::vector<int>& open, const double* lo, const double* hi);

    std::vector<DualEdge> mEdges; // while building
    // The bound of the faces of edges [first, end).
    void Bound(Cluster& cluster, int first, int end, const MeshData& mesh) const;

    std::vector<Cluster> mClusters; // leaves first, then each level above
    int mRoots = 0, mRootCount = 0; // the top level
    std::vector<double> mPlanes;     // four per face: n (unit), d
    std::vector<int16_t> mLeafPlanes; // five words per face of each leaf, rounded; leaf by leaf
    std::vector<int> mLeafFaces;     // the face of each of them
    std::vector<uint8_t> mEdgeFaces; // two per edge: its faces among its leaf's planes
    std::vector<float> mEdgePoints;  // six per edge: its end points
    double mOffsetScale = 0;     // the largest |d| and |centre|, for rounding margins
    std::vector<float> mSharedPoints; // six per non-manifold edge: its end points
    std::vector<int> mSharedStart, mSharedFaces; // each one's faces: [start[i], start[i + 1])
};
} // namespace Vyx::Devices
