/*
 * Keeps a growable list of indexed draw records that callers append to, read, replace or shift by
 * int position, with a refused call leaving both the list and the caller's record as they were.
 */
#include "platform/devices/meshes/MultiDrawIndirectInventory.h"

#include <cstddef>
#include <limits>
#include <new>

namespace Vyx::Devices
{

AMultiDrawIndirectInventory::AMultiDrawIndirectInventory(AVirtualDevice* device, bool indexed)
    : mDevice(device), mIndexed(indexed)
{
}

int AMultiDrawIndirectInventory::AddIndexedDraw(uint32_t indexCount, uint32_t instanceCount,
                                                uint32_t startIndex, int32_t baseVertex,
                                                uint32_t startInstance)
{
    // Count() and the returned index are ints, so growth stops at the largest int instead of
    // letting the cast from size_t overflow.
    if (mDraws.size() >= static_cast<size_t>(std::numeric_limits<int>::max()))
        return -1;
    try
    {
        mDraws.push_back({indexCount, instanceCount, startIndex, baseVertex, startInstance});
    }
    catch (const std::bad_alloc&)
    {
        return -1;
    }
    return static_cast<int>(mDraws.size()) - 1;
}

bool AMultiDrawIndirectInventory::GetIndexedDraw(int index, IndexedDraw& draw) const
{
    if (index < 0 || index >= Count())
        return false;
    draw = mDraws[static_cast<size_t>(index)];
    return true;
}

bool AMultiDrawIndirectInventory::SetIndexedDraw(int index, const IndexedDraw& draw)
{
    if (index < 0 || index >= Count())
        return false;
    mDraws[static_cast<size_t>(index)] = draw;
    return true;
}

bool AMultiDrawIndirectInventory::OffsetIndexedDraw(int index, int vertices, int indices)
{
    if (index < 0 || index >= Count())
        return false;
    IndexedDraw& draw = mDraws[static_cast<size_t>(index)];
    // The sums are made in 64 bits so that they can be checked before narrowing: start 4294967290
    // plus 10 would wrap to 4 in 32 bits, but is refused here.
    const int64_t base = static_cast<int64_t>(draw.baseVertex) + vertices;
    const int64_t start = static_cast<int64_t>(draw.startIndex) + indices;
    if (base < 0 || base > std::numeric_limits<int32_t>::max() || start < 0 ||
        start > std::numeric_limits<uint32_t>::max())
        return false;
    // Both fields are written only after both have passed, so a refused move never shifts just one
    // of them: base 100 and start 30 moved by (-101, 12) stay 100 and 30.
    draw.baseVertex = static_cast<int32_t>(base);
    draw.startIndex = static_cast<uint32_t>(start);
    return true;
}

} // namespace Vyx::Devices
