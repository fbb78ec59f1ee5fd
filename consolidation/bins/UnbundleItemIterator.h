#pragma once

#include "core/bsp/BSPCell.h"
#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
}

namespace Graphics
{
class OccurrenceItemBins;

// What a bundle flush leaves to draw one by one: the unconsolidated items of
// the bundle bins (when some are left), then every node of the unbundle bins.
class VYX_GRAPHICS_API UnbundleItemIterator : public Objects::IWorldIterator
{
    VYX_POOLED_ALLOCATION(UnbundleItemIterator, 32)

public:
    UnbundleItemIterator(OccurrenceItemBins& bins, Devices::ADrawContext& dc, bool bundleItemsLeft);
    ~UnbundleItemIterator() override;
    UnbundleItemIterator(const UnbundleItemIterator&) = delete;
    UnbundleItemIterator& operator=(const UnbundleItemIterator&) = delete;

    void MoveFirst(vec3<float> position) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override { delete this; }

private:
    void Restart();
    void DropSubIterator();

    int mBundleBin = 0;
    int mUnbundleBin = 0;
    OccurrenceItemBins* mBins;
    UnorderedListOfNodes* mItems = nullptr;
    int mItem = 0;
    Objects::IWorldIterator* mSub = nullptr;
    Devices::ADrawContext* mDC;
    vec3<float> mPosition{};
    bool mBundleItemsLeft;
};
} // namespace Graphics
} // namespace Vyx
