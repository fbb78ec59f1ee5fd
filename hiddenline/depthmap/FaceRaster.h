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

    // A kept triangle: its plane and the lines that bound its rows, in map
    // samples.
    struct Face
    {
        double x0, y0, z0, gx, gy; // depth z0 at corner (x0, y0) and its change per sample
        double minX, maxX, minY, maxY;
        // The edges that bound a row on its right (running up the
        // counter-clockwise triangle) and on its left (running down), each
        // as x, y and slope (x per unit of y): at the row's centre Y it lies
        // at x + (Y - y) slope. A triangle has two of one kind and one of the
        // other, or one of each and a flat edge; a spare slot lies at
        // +-1e300 and bounds nothing.
        double right[2][3], left[2][3];
        // A flat edge's y and its run in x (0: none); a row on the side
        // where (Y - y) run < 0 is outside the triangle.
        double flatY, flatRun;
        int32_t record;
        bool back;
    };

private:
    std::vector<Face> mFaces;
    std::vector<int> mBandStart, mBandFaces;
};
} // namespace Graphics
} // namespace Vyx
