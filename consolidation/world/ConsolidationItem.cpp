/*
 * Keeps the links between a merged item and its sources in step, from the loss of one source to
 * the end of the merged item.
 */
#include "consolidation/world/ConsolidationItem.h"

#include "consolidation/world/ConsolidationBucket.h"

namespace Vyx
{
namespace Graphics
{
ConsolidationItem::ConsolidationItem(ConsolidationBucket* bucket) : mBucket(bucket) {}

ConsolidationItem::~ConsolidationItem()
{
    // A source may be linked to another merged item by now, so only links that still point here
    // are cleared.
    for (ConsolidationSource& source : mSources)
        if (Devices::IRenderItem* item = source.item.Get())
            if (item->ConsolidatedGeom() == this)
                item->ConsolidatedGeom(nullptr);
}

bool ConsolidationItem::RemoveSource(Devices::IRenderItem* item)
{
    for (ConsolidationSource& source : mSources)
    {
        // Without the null test, a null argument would match a record that was already released.
        if (source.item.Get() != item || !item)
            continue;
        source.item = nullptr;
        source.node = nullptr;
        mItemDeleted = true;
        if (mBucket)
            mBucket->NeedsConsolidation(true);
        return true;
    }
    return false;
}
} // namespace Graphics
} // namespace Vyx
