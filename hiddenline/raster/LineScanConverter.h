#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "foundation/Export.h"
#include "hiddenline/raster/HLRGeometry.h"

namespace Vyx
{
namespace Graphics
{
// Walks a segment given in normalized map coordinates ([0, 1] on each axis)
// over the samples of a width x height map with Bresenham's walk, and
// reports each sample with the parameter of its centre along the segment
// (clamped to [0, 1]). `scanLine` walks with increasing major coordinate and
// calls the callback with whether the walk runs from the segment's end
// towards its start; `walk` visits the same samples with the same parameters
// in the segment's own order, from its start to its end, calling an inlined
// visitor (the per-sample loop of the line test).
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
    // visit(x, y, t) for every sample from the segment's start to its end;
    // returns the number of samples visited.
    template <class Visit> int walk(float x0, float y0, float x1, float y1, Visit&& visit)
    {
        int c0, r0, c1, r1;
        setLine(x0, y0, x1, y1, c0, r0, c1, r1);
        return bresenhams(c0, r0, c1, r1, true, [&](int x, int y, double t, bool) { visit(x, y, t); });
    }
    const HLR::ParamLine& line() const { return mLine; }

private:
    // Keeps the segment and finds the samples its ends lie in.
    void setLine(float x0, float y0, float x1, float y1, int& c0, int& r0, int& c1, int& r1);
    template <class Visit> int bresenhams(int c0, int r0, int c1, int r1, bool fromStart, Visit&& visit) const;

    int mX, mY;
    float mSampleX, mSampleY;
    float mHalfX, mHalfY;
    HLR::ParamLine mLine;
    SampleCB mCallback;
    void* mUser;
};

// Bresenham's walk from sample (c0, r0) to (c1, r1). The samples are those of
// the walk with increasing major coordinate; `fromStart` visits them from
// (c0, r0) on, which for a walk whose major coordinate falls is the same walk
// run backwards: its error term mirrored (e' = -e - 1) steps as a forward
// walk's does, so ties break the other way and every sample is the same.
template <class Visit>
int LineScanConverter::bresenhams(int c0, int r0, int c1, int r1, bool fromStart, Visit&& visit) const
{
    const int dc = std::abs(c1 - c0), dr = std::abs(r1 - r0);
    const bool steep = dr > dc;
    int majorStart = steep ? r0 : c0, majorEnd = steep ? r1 : c1;
    int minorStart = steep ? c0 : r0, minorEnd = steep ? c1 : r1;
    const bool reversed = majorStart > majorEnd;
    if (reversed)
    {
        std::swap(majorStart, majorEnd);
        std::swap(minorStart, minorEnd);
    }
    const int dmajor = majorEnd - majorStart;
    const int twiceMinor = 2 * std::abs(minorEnd - minorStart);
    const bool backwards = fromStart && reversed;
    const int majorStep = backwards ? -1 : 1;
    const int minorStep = (minorStart < minorEnd) == !backwards ? 1 : -1;
    int major = backwards ? majorEnd : majorStart;
    int minor = backwards ? minorEnd : minorStart;
    int e = backwards ? -1 : 0;
    // The projection of a sample centre onto the line is linear in the
    // sample's column and row: t = t0 + column tc + row tr (projectParam's
    // rule: a line shorter than 1e-6 projects every point to 0).
    const double dx = mLine.end.x - mLine.start.x, dy = mLine.end.y - mLine.start.y;
    const double length2 = dx * dx + dy * dy;
    const bool point = std::sqrt(length2) < static_cast<double>(1e-6f);
    const double tc = point ? 0.0 : static_cast<double>(mSampleX) * dx / length2;
    const double tr = point ? 0.0 : static_cast<double>(mSampleY) * dy / length2;
    const double t0 = point ? 0.0
                            : ((static_cast<double>(mHalfX) - mLine.start.x) * dx +
                               (static_cast<double>(mHalfY) - mLine.start.y) * dy) /
                                  length2;
    for (int k = 0; k <= dmajor; ++k, major += majorStep)
    {
        const int column = steep ? minor : major, row = steep ? major : minor;
        const double t = static_cast<float>(std::min(std::max(t0 + column * tc + row * tr, 0.0), 1.0));
        visit(column, row, t, reversed);
        e += twiceMinor;
        if (e >= dmajor)
        {
            e -= 2 * dmajor;
            minor += minorStep;
        }
    }
    return dmajor + 1;
}
} // namespace Graphics
} // namespace Vyx
