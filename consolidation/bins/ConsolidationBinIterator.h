#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Graphics
{
class ConsolidationBin;

// Walks one consolidation bin for the traversal: its unconsolidated items,
// then its merged nodes.
class VYX_GRAPHICS_API ConsolidationBinIterator : public Objects::IWorldIterator
{
    VYX_POOLED_ALLOCATION(ConsolidationBinIterator, 32)

public:
    explicit ConsolidationBinIterator(ConsolidationBin* bin) : mBin(bin) {}

    void MoveFirst(vec3<float>) override
    {
        mItem = 0;
        mNode = 0;
    }
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override { delete this; }

    // Points the iterator at a bin and restarts it.
    void Reset(ConsolidationBin* bin)
    {
        mBin = bin;
        mItem = 0;
        mNode = 0;
    }

private:
    ConsolidationBin* mBin;
    int mItem = 0;
    int mNode = 0;
};
} // namespace Graphics
} // namespace Vyx
