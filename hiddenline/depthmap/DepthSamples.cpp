#include "hiddenline/depthmap/DepthSamples.h"

#include <algorithm>
#include <new>

namespace Vyx
{
namespace Graphics
{
bool DepthSamples::Begin(int width, int height)
{
    if (width < 1 || height < 1)
        return false;
    if (width != mWidth || height != mHeight || !mDepth || !mRecord)
    {
        mDepth.reset();
        mRecord.reset();
        mWidth = mHeight = 0;
        const size_t n = size_t(width) * size_t(height);
        mDepth.reset(new (std::nothrow) float[n]);
        mRecord.reset(new (std::nothrow) int32_t[n]);
        if (!mDepth || !mRecord)
        {
            mDepth.reset();
            mRecord.reset();
            return false;
        }
        mWidth = width;
        mHeight = height;
        mTilesX = (width + kTile - 1) >> kTileShift;
        mTilesY = (height + kTile - 1) >> kTileShift;
        mStamp.assign(size_t(mTilesX) * size_t(mTilesY), 0u);
        mRun = 0;
    }
    if (++mRun == 0) // the stamps wrapped: every tile is stale again
    {
        std::fill(mStamp.begin(), mStamp.end(), 0u);
        mRun = 1;
    }
    return true;
}

void DepthSamples::Touch(int y, int x0, int x1)
{
    const int ty = y >> kTileShift;
    for (int tx = x0 >> kTileShift; tx <= (x1 >> kTileShift); ++tx)
    {
        uint32_t& stamp = mStamp[size_t(ty * mTilesX + tx)];
        if (stamp == mRun)
            continue;
        stamp = mRun;
        const int c0 = tx << kTileShift, c1 = std::min(mWidth, c0 + kTile);
        const int r0 = ty << kTileShift, r1 = std::min(mHeight, r0 + kTile);
        for (int r = r0; r < r1; ++r)
        {
            std::fill(DepthRow(r) + c0, DepthRow(r) + c1, 1.0f);
            std::fill(RecordRow(r) + c0, RecordRow(r) + c1, kNoRecord);
        }
    }
}
} // namespace Graphics
} // namespace Vyx
