#pragma once

#include "foundation/Export.h"
#include "hiddenline/raster/HLRGeometry.h"

namespace Vyx
{
namespace Graphics
{
// Walks a segment given in normalized map coordinates ([0, 1] on each axis)
// over the samples of a width x height map with Bresenham's walk, always with
// increasing major coordinate, and reports each sample with the parameter of
// its centre along the segment (clamped to [0, 1]) and whether the walk runs
// from the segment's end towards its start.
class VYX_GRAPHICS_API LineScanConverter
{
public:
    using SampleCB = void (*)(void* user, int x, int y, double t, bool reversed);

    LineScanConverter(int width, int height, float pad, SampleCB callback, void* user);
    ~LineScanConverter() = default;
    // The converter holds its segment by value; copies are independent.
    LineScanConverter(const LineScanConverter&) = default;
    LineScanConverter& operator=(const LineScanConverter&) = default;

    // Returns the number of samples reported.
    int scanLine(float x0, float y0, float x1, float y1);
    const HLR::ParamLine& line() const { return mLine; }

private:
    int bresenhams(int c0, int r0, int c1, int r1);

    int mX, mY;
    float mSampleX, mSampleY;
    float mHalfX, mHalfY;
    HLR::ParamLine mLine;
    SampleCB mCallback;
    void* mUser;
};
} // namespace Graphics
} // namespace Vyx
