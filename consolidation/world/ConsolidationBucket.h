#pragma once

#include "core/nodes/FilterNode.h"
#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"

namespace Vyx
{
namespace Graphics
{
class ISpatialCell;

// The candidates that share one bucket key, in a BSP cell of their own,
// reached through a filter node over that cell.
class VYX_GRAPHICS_API ConsolidationBucket : public Objects::IDelete,
                                             public Objects::NetObjectCountImpl<ConsolidationBucket>
{
    VYX_POOLED_ALLOCATION(ConsolidationBucket, 32)

public:
    // Takes the cell over (its filter node owns it).
    explicit ConsolidationBucket(ISpatialCell* cell);
    // Shares the filter node.
    ConsolidationBucket(const ConsolidationBucket& other);
    ConsolidationBucket& operator=(const ConsolidationBucket& other);
    ~ConsolidationBucket() override = default;
    void Delete() override { delete this; }
    static int CurObjectCount() { return NetObjectCount(); }

    ISpatialCell* Cell() const { return mFilter.Get() ? mFilter->ChildNode() : nullptr; }
    // Deletes the current cell and filters the given one.
    void Cell(ISpatialCell* cell);
    FilterNode* Filter() const { return mFilter.Get(); }
    bool NeedsConsolidation() const { return mNeedsConsolidation; }
    void NeedsConsolidation(bool on) { mNeedsConsolidation = on; }

private:
    Objects::AutoPtr<FilterNode> mFilter;
    bool mNeedsConsolidation = true;

    VYX_NET_OBJECT_COUNT(ConsolidationBucket);
};
} // namespace Graphics
} // namespace Vyx
