#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{
class MeshData;

// The contour of a triangle mesh read as the smooth surface it stands for.
//
// Every corner gets a smooth normal: the angle-weighted mean of the face
// normals around its (welded) vertex, gathered over the faces reached
// without crossing a crease. A crease is an interior edge whose faces meet
// at more than kCreaseAngle, or across which the mesh's own vertex normals
// differ by more than a few degrees (the vertices are welded, their normals
// not shared). Two boundary edges that run along each other the other way
// within rounding, as on a seam whose positions were computed twice, are
// one interior edge here, as for the exact silhouette.
//
// Seen from an eye point e, a corner at p with smooth normal n faces the
// viewer when n . (e - p) > 0; under a parallel view of direction D when
// n . D < 0. On every triangle where that sign changes, one segment runs
// between the zero crossings on its edges, found by linear interpolation of
// n . (e - p) (or -n . D) along them and carried from the edge onto the
// smooth surface (Phong tessellation with a shape factor of 1/2): a contour
// that follows the smooth fold instead of the staircase of mesh edges
// between front- and back-facing faces, on the surface the mesh approximates
// rather than on its chords. Creases keep the edge contour: a crease whose two faces (by their
// own planes) face opposite ways is drawn whole. A mesh of flat faces meeting
// at creases (a box) thus draws the same edges as the exact silhouette of
// MeshDualVerticesChannel; a mesh without creases draws interpolated segments
// only. A non-manifold edge (more than two faces, or two running it the same
// way) stops the smooth normals like a boundary and is drawn whole, as for
// the exact silhouette, when its faces do not all face one way.
class VYX_DEVICES_API MeshSmoothContour
{
public:
    // Faces meeting at more than this angle (degrees) meet at a crease.
    static constexpr double kCreaseAngle = 44.0;

    // Needs the mesh's edge-match channel. False when it is missing or
    // memory runs out (the contour is then empty).
    bool Build(const MeshData& mesh);

    // Append the contour as a line list, two model-space positions per
    // segment; without `creases` only the segments across faces (the outline
    // of the smooth parts), none along creases. Each segment across a face
    // runs so that, seen from the eye or along the direction, the side the
    // surface folds to (where its faces near the contour lie in the view)
    // is to its left. False for a non-finite eye point or direction.
    bool GetPerspContour(const vec3<float>& eye, std::vector<vec3<float>>& list, bool creases = true) const;
    bool GetOrthoContour(const vec3<float>& direction, std::vector<vec3<float>>& list, bool creases = true) const;

    int CreaseCount() const { return static_cast<int>(mCreases.size()); }

private:
    struct Crease
    {
        float a[3], b[3]; // end points
        int f, g;         // the two faces (into mFaces and mPlanes)
    };
    template <class Facing> void Collect(const Facing& facing, std::vector<vec3<float>>& list, bool creases) const;

    // Per usable face: its three corners' positions (9 floats) and smooth
    // normals (9); its unit plane (n, d), computed as the exact silhouette's.
    static constexpr int kFaceStride = 18;
    std::vector<float> mFaces;
    std::vector<double> mPlanes;
    std::vector<Crease> mCreases;
    // The non-manifold edges: end points (six floats each) and their faces
    // (into mPlanes), those of edge i in [mSharedStart[i], mSharedStart[i + 1]).
    std::vector<float> mSharedPoints;
    std::vector<int> mSharedStart, mSharedFaces;
};
} // namespace Vyx::Devices
