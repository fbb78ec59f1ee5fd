#include "hiddenline/raster/LineScanConverter.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "hiddenline/raster/Mathematics.h"

namespace Vyx
{
namespace Graphics
{
LineScanConverter::LineScanConverter(int width, int height, float pad, SampleCB callback, void* user)
    : mX(width - 1), mY(height - 1), mCallback(callback), mUser(user)
{
    mSampleX = 1.0f / (static_cast<float>(width - 1) + 2.0f * pad);
    mSampleY = 1.0f / (static_cast<float>(height - 1) + 2.0f * pad);
    mHalfX = mSampleX * pad;
    mHalfY = mSampleY * pad;
}

int LineScanConverter::scanLine(float x0, float y0, float x1, float y1)
{
    mLine = HLR::ParamLine({x0, y0, 0.0}, {x1, y1, 0.0});
    // Each end's sample is the one whose centre is nearest (the sample the
    // end lies in), so the walk crosses the samples the segment crosses on
    // every part of the map.
    auto sampleOf = [](float v, float half, float size)
    { return static_cast<int>(std::floor(static_cast<double>(v - half) / static_cast<double>(size) + 0.5)); };
    const int c0 = sampleOf(x0, mHalfX, mSampleX), c1 = sampleOf(x1, mHalfX, mSampleX);
    const int r0 = sampleOf(y0, mHalfY, mSampleY), r1 = sampleOf(y1, mHalfY, mSampleY);
    auto clampTo = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    return bresenhams(clampTo(c0, mX), clampTo(r0, mY), clampTo(c1, mX), clampTo(r1, mY));
}

int LineScanConverter::bresenhams(int c0, int r0, int c1, int r1)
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
    const int step = minorStart < minorEnd ? 1 : -1;
    int e = 0;
    const int dmajor = majorEnd - majorStart;
    const int twiceMinor = 2 * std::abs(minorEnd - minorStart);
    int minor = minorStart;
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
    for (int major = majorStart; major <= majorEnd; ++major)
    {
        const int column = steep ? minor : major, row = steep ? major : minor;
        const double t = static_cast<float>(Mathematics::clamp(t0 + column * tc + row * tr, 0.0, 1.0));
        if (mCallback)
            mCallback(mUser, column, row, t, reversed);
        e += twiceMinor;
        if (e >= dmajor)
        {
            e -= 2 * dmajor;
            minor += step;
        }
    }
    return dmajor + 1;
}
} // namespace Graphics
} // namespace Vyx
