#include "consolidation/instancing/items/InstancingSegment.h"

#include "consolidation/instancing/items/InstancingItem.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
InstancingSegment::InstancingSegment(uint32_t first, uint32_t end, InstancingBufferMapping* mapping)
    : mMapping(mapping), mFirst(first), mEnd(end < first ? first : end)
{
}

void InstancingSegment::Invalidate()
{
    mValid = false;
    mMapping = nullptr;
    if (mItem)
        mItem->ContainInvalidSegment(true);
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
