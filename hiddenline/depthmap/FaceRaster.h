#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class DepthSamples;

// The triangles of a face pass, kept until the map is needed and then
// written into the depth samples in parallel, band by band of tile rows
// (each band owns its rows, so no two tasks write one sample). Corners are
// in map samples (sample (c, r) has its centre at (c + 0.5, r + 0.5)) with
// normalized device depth; a sample is covered when its centre lies inside
// the triangle or on its edges, and its depth is the triangle's plane there.
// Within a band the triangles are written in the order they came, so the
// result is the one a serial pass gives: a nearer or equal depth replaces
// the stored one, and a back-facing triangle's sample lies one float step
// farther (it loses ties).
class VYX_GRAPHICS_API FaceRaster
{
public:
    // Keeps the triangle; its depth change per sample along x and y come back
    // in gx and gy. False for a triangle without area (nothing to cover).
    bool Add(const double x[3], const double y[3], const double z[3], int32_t record, bool backFacing, float& gx,
             float& gy);
    bool Empty() const { return mFaces.empty(); }
    // Writes every kept triangle and forgets them.
    void Rasterize(DepthSamples& samples);

private:
    struct Face
    {
        double x[3], y[3]; // counter-clockwise
        double z0, gx, gy; // depth at corner 0 and its change per sample
        double minX, maxX, minY, maxY;
        double slope[3]; // of edge k (corner k to k + 1): x per unit of y, 0 when flat
        int32_t record;
        bool back;
    };
    void RasterizeBand(DepthSamples& samples, const Face& face, int r0, int r1) const;

    std::vector<Face> mFaces;
    std::vector<int> mBandStart, mBandFaces;
};
} // namespace Graphics
} // namespace Vyx
