#pragma once

#include <memory>
#include <vector>

#include "foundation/Export.h"
#include "picking/hardware/HWSelectionRecord.h"

namespace Vyx
{
namespace Graphics
{
// The records of the items of one hardware query in drawing order, in chunks
// of 100 so that appending never moves a record already made.
class VYX_GRAPHICS_API HWSelectionRecordGrid
{
public:
    static constexpr int kChunkSize = 100;

    HWSelectionRecordGrid() = default;
    HWSelectionRecordGrid(const HWSelectionRecordGrid&) = delete;
    HWSelectionRecordGrid& operator=(const HWSelectionRecordGrid&) = delete;

    int Count() const { return mCount; }
    int ChunkSize() const { return kChunkSize; }
    // Record i (0 <= i < Count()).
    HWSelectionRecord& Record(int i)
    {
        return mChunks[static_cast<size_t>(i / kChunkSize)][static_cast<size_t>(i % kChunkSize)];
    }
    const HWSelectionRecord& Record(int i) const
    {
        return mChunks[static_cast<size_t>(i / kChunkSize)][static_cast<size_t>(i % kChunkSize)];
    }
    // Appends a copy of a record and answers the stored one; null when memory
    // is short (the grid is then unchanged).
    HWSelectionRecord* Append(const HWSelectionRecord& record);
    // Releases every record.
    void Clear();
    // The index of the record that owns id `id` (ids below the last record's
    // end id), by binary search over the end ids; -1 for none.
    int FindRecord(int id) const;

private:
    std::vector<std::vector<HWSelectionRecord>> mChunks;
    int mCount = 0;
};
} // namespace Graphics
} // namespace Vyx
