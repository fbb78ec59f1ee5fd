#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
class InstancingBin;

// Walks one instancing bin for a traversal: its unconsolidated items, then,
// by mode, its instancing nodes (1), the sources of its instanced items (2),
// or the nodes those items come from (0).
class VYX_GRAPHICS_API InstancingBinIterator : public Objects::IWorldIterator
{
    VYX_POOLED_ALLOCATION(InstancingBinIterator, 16)

public:
    enum EMode : int
    {
        eSourceNodes = 0,
        eInstances = 1,
        eInstancedItemsOneByOne = 2,
    };

    InstancingBinIterator(InstancingBin* bin, EMode mode) : mBin(bin), mMode(mode) {}

    void MoveFirst(vec3<float>) override
    {
        mUnconsolidated = 0;
        mSecond = 0;
    }
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override { delete this; }

    EMode Mode() const { return mMode; }

private:
    int mUnconsolidated = 0;
    int mSecond = 0;
    InstancingBin* mBin;
    EMode mMode;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
