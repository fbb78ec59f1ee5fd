#pragma once

#include "consolidation/world/ConsolidationSource.h"
#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/devices/drawing/RenderItem.h"

namespace Vyx
{
namespace Graphics
{
class ConsolidationBucket;

// The render item that draws one merged mesh. It lists every source item
// whose data it holds; a removed source marks it deleted and its bucket as
// needing consolidation, which dissolves the merged node later.
class VYX_GRAPHICS_API ConsolidationItem : public Devices::RenderItem
{
    VYX_POOLED_ALLOCATION(ConsolidationItem, 32)

public:
    explicit ConsolidationItem(ConsolidationBucket* bucket);
    // Every source still linked to this item is unlinked.
    ~ConsolidationItem() override;
    ConsolidationItem(const ConsolidationItem&) = delete;
    ConsolidationItem& operator=(const ConsolidationItem&) = delete;

    ConsolidationSources& Sources() { return mSources; }
    ConsolidationBucket* Bucket() const { return mBucket; }
    bool WasItemDeleted() const { return mItemDeleted; }
    // Releases the first source record of the item (the record stays, so the
    // others keep their positions), marks this item deleted and its bucket as
    // needing consolidation; false when the item is no source.
    bool RemoveSource(Devices::IRenderItem* item);

private:
    ConsolidationSources mSources;
    ConsolidationBucket* mBucket;
    bool mItemDeleted = false;
};
} // namespace Graphics
} // namespace Vyx
