#include "hiddenline/raster/LineScanConverter.h"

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

void LineScanConverter::setLine(float x0, float y0, float x1, float y1, int& c0, int& r0, int& c1, int& r1)
{
    mLine = HLR::ParamLine({x0, y0, 0.0}, {x1, y1, 0.0});
    // Each end's sample is the one whose centre is nearest (the sample the
    // end lies in), so the walk crosses the samples the segment crosses on
    // every part of the map.
    auto sampleOf = [](float v, float half, float size)
    { return static_cast<int>(std::floor(static_cast<double>(v - half) / static_cast<double>(size) + 0.5)); };
    auto clampTo = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    c0 = clampTo(sampleOf(x0, mHalfX, mSampleX), mX);
    c1 = clampTo(sampleOf(x1, mHalfX, mSampleX), mX);
    r0 = clampTo(sampleOf(y0, mHalfY, mSampleY), mY);
    r1 = clampTo(sampleOf(y1, mHalfY, mSampleY), mY);
}

int LineScanConverter::scanLine(float x0, float y0, float x1, float y1)
{
    int c0, r0, c1, r1;
    setLine(x0, y0, x1, y1, c0, r0, c1, r1);
    return bresenhams(c0, r0, c1, r1, false,
                      [this](int x, int y, double t, bool reversed)
                      {
                          if (mCallback)
                              mCallback(mUser, x, y, t, reversed);
                      });
}
} // namespace Graphics
} // namespace Vyx
