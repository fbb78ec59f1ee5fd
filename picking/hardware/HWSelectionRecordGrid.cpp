/*
 * Stores pick records in chunks and maps a drawn id back to its record.
 */
#include "picking/hardware/HWSelectionRecordGrid.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
HWSelectionRecord* HWSelectionRecordGrid::Append(const HWSelectionRecord& record)
{
    try
    {
        // True when all chunks are full, or when there are none yet.
        if (mCount == static_cast<int>(mChunks.size()) * kChunkSize)
        {
            mChunks.emplace_back();
            mChunks.back().reserve(kChunkSize);
        }
        mChunks.back().push_back(record);
    }
    catch (const std::bad_alloc&)
    {
        // Only a chunk just added can be empty.
        if (!mChunks.empty() && mChunks.back().empty())
            mChunks.pop_back();
        return nullptr;
    }
    ++mCount;
    return &mChunks.back().back();
}

void HWSelectionRecordGrid::Clear()
{
    mChunks.clear();
    mCount = 0;
}

// Finds the first record whose end id exceeds the id, which needs end ids that never decrease.
// With end ids 3, 3 and 7, id 3 gives record 2; record 1 owns no ids and is skipped.
int HWSelectionRecordGrid::FindRecord(int id) const
{
    if (mCount == 0 || id < 0 || id >= Record(mCount - 1).endId)
        return -1;
    int lo = 0, hi = mCount - 1;
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (Record(mid).endId > id)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}
} // namespace Graphics
} // namespace Vyx
