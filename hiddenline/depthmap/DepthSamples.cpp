/*
 * Empties a depth map without wiping it, by stamping each tile with the run that last cleared it.
 * Begin raises the run number, which makes all tiles stale at once, and Touch wipes and stamps the
 * stale ones under a row's columns. Touch must come before the writes there, or it would wipe
 * them.
 */
#include "hiddenline/depthmap/DepthSamples.h"

#include <algorithm>
#include <cstring>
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
        // The old arrays go first, so two maps are never held together; the zero size makes the
        // next Begin allocate again after a failure.
        mDepth.reset();
        mRecord.reset();
        mEmptyRow.reset();
        mWidth = mHeight = 0;
        mCount = 0;
        const size_t n = size_t(width) * size_t(height);
        mDepth.reset(new (std::nothrow) float[n]);
        mRecord.reset(new (std::nothrow) int32_t[n]);
        mEmptyRow.reset(new (std::nothrow) float[size_t(width)]);
        if (!mDepth || !mRecord || !mEmptyRow)
        {
            mDepth.reset();
            mRecord.reset();
            mEmptyRow.reset();
            return false;
        }
        std::fill_n(mEmptyRow.get(), width, 1.0f);
        mWidth = width;
        mHeight = height;
        mCount = n;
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

// Changes only the tile row holding y, so threads may work on different tile rows at once. The
// arguments are not clamped and must lie inside the map.
void DepthSamples::Touch(int y, int x0, int x1)
{
    const int ty = y >> kTileShift;
    uint32_t* stamps = mStamp.data() + size_t(ty) * size_t(mTilesX);
    const int r0 = ty << kTileShift, r1 = std::min(mHeight, r0 + kTile);
    const int last = x1 >> kTileShift;
    for (int tx = x0 >> kTileShift; tx <= last;)
    {
        if (stamps[tx] == mRun)
        {
            ++tx;
            continue;
        }
        // The run of stale tiles from tx on is cleared row by row at once:
        // depths copied from a row of empty ones, records set to no record
        // (every byte 0xff).
        int end = tx;
        for (; end <= last && stamps[end] != mRun; ++end)
            stamps[end] = mRun;
        // At width 100 the last tile starts at column 96 and is cut to 4 columns.
        const int c0 = tx << kTileShift, c1 = std::min(mWidth, end << kTileShift);
        const size_t n = size_t(c1 - c0);
        for (int r = r0; r < r1; ++r)
        {
            std::memcpy(DepthRow(r) + c0, mEmptyRow.get() + c0, n * sizeof(float));
            std::memset(RecordRow(r) + c0, 0xff, n * sizeof(int32_t));
        }
        tx = end;
    }
}
} // namespace Graphics
} // namespace Vyx
