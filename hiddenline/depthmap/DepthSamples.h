#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// The samples of a hidden-line depth map: per sample the nearest depth
// (normalized device depth; 1.0 means no surface) and the index of the
// surface record it came from. The map is cut into square tiles that are
// cleared only when something first falls into them in a run (`Begin`
// starts a run), so a run pays for the part of the map its geometry covers,
// and the storage is kept from run to run while the size stays.
class VYX_GRAPHICS_API DepthSamples
{
public:
    static constexpr int kTileShift = 5; // tiles of 32 x 32 samples
    static constexpr int kTile = 1 << kTileShift;
    static constexpr int32_t kNoRecord = -1; // every byte 0xff

    DepthSamples() = default;
    DepthSamples(const DepthSamples&) = delete;
    DepthSamples& operator=(const DepthSamples&) = delete;

    // Sizes the storage (kept when the size is the one held) and starts a
    // run with every tile empty; false when it cannot be allocated.
    bool Begin(int width, int height);
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    float Depth(int x, int y) const { return Live(x, y) ? mDepth[size_t(y) * size_t(mWidth) + size_t(x)] : 1.0f; }
    int32_t Record(int x, int y) const
    {
        return Live(x, y) ? mRecord[size_t(y) * size_t(mWidth) + size_t(x)] : kNoRecord;
    }
    // Both at once: false (depth 1.0, no record) for a sample not written in
    // this run.
    bool Read(int x, int y, float& depth, int32_t& record) const
    {
        if (!Live(x, y))
            return false;
        const size_t i = size_t(y) * size_t(mWidth) + size_t(x);
        depth = mDepth[i];
        record = mRecord[i];
        return true;
    }
    // Clears the tiles of row y from column x0 to x1 that were not yet
    // cleared in this run; then the row's samples there may be written.
    void Touch(int y, int x0, int x1);
    // Asks the processor to bring the sample of index y * width + x into the
    // cache (a hint: no effect on any value); nothing outside the map.
    void Prefetch(ptrdiff_t index) const
    {
        if (size_t(index) >= mCount)
            return;
        __builtin_prefetch(mDepth.get() + index);
        __builtin_prefetch(mRecord.get() + index);
    }
    float* DepthRow(int y) { return mDepth.get() + size_t(y) * size_t(mWidth); }
    int32_t* RecordRow(int y) { return mRecord.get() + size_t(y) * size_t(mWidth); }

private:
    bool Live(int x, int y) const
    {
        return mStamp[size_t((y >> kTileShift) * mTilesX + (x >> kTileShift))] == mRun;
    }

    int mWidth = 0, mHeight = 0;
    size_t mCount = 0; // width x height
    int mTilesX = 0, mTilesY = 0;
    std::unique_ptr<float[]> mDepth;
    std::unique_ptr<int32_t[]> mRecord;
    std::unique_ptr<float[]> mEmptyRow; // width depths of 1.0, copied into cleared rows
    std::vector<uint32_t> mStamp; // the run a tile was last cleared in
    uint32_t mRun = 0;
};
} // namespace Graphics
} // namespace Vyx
