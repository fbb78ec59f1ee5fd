/*
 * Yields what the merged draw left over: first the unconsolidated items of the bundle bins, read
 * straight from their lists, then the unbundle bins through their own iterators. Restart sets the
 * starting point for both the constructor and MoveFirst, and MoveNext finishes the open list or
 * sub-iterator before it goes on to another bin.
 */
#include "consolidation/bins/UnbundleItemIterator.h"

#include "consolidation/bins/OccurrenceItemBins.h"

namespace Vyx
{
namespace Graphics
{
UnbundleItemIterator::UnbundleItemIterator(OccurrenceItemBins& bins, Devices::ADrawContext& dc,
                                           bool bundleItemsLeft)
    : mBins(&bins), mDC(&dc), mBundleItemsLeft(bundleItemsLeft)
{
    Restart();
}

UnbundleItemIterator::~UnbundleItemIterator()
{
    DropSubIterator();
}

void UnbundleItemIterator::DropSubIterator()
{
    if (mSub)
    {
        mSub->Delete();
        mSub = nullptr;
    }
}

void UnbundleItemIterator::Restart()
{
    // Without unconsolidated items left in them, the bundle bins are skipped.
    mBundleBin = mBundleItemsLeft ? 0 : mBins->BundleBinCount();
    mUnbundleBin = 0;
    mItems = nullptr;
    mItem = 0;
}

void UnbundleItemIterator::MoveFirst(vec3<float> position)
{
    Restart();
    DropSubIterator();
    mPosition = position;
}

Objects::ISpatialNode* UnbundleItemIterator::MoveNext()
{
    if (mItems && mItem < mItems->Count())
        return (*mItems)[mItem++];
    if (mSub)
        if (Objects::ISpatialNode* node = mSub->MoveNext())
            return node;
    while (mBundleBin < mBins->BundleBinCount())
    {
        // This points into the bin's own list, so the bins must not be changed or released while
        // the walk is under way.
        mItems = &mBins->BundleBins()[mBundleBin++]->UnconsolidatedItems();
        mItem = 0;
        if (mItem < mItems->Count())
            return (*mItems)[mItem++];
    }
    // With the bundle bins done, the pointer is cleared so that later calls go straight to the
    // sub-iterator.
    mItems = nullptr;
    while (mUnbundleBin < mBins->UnbundleBinCount())
    {
        DropSubIterator();
        mSub = mBins->UnbundleBins()[mUnbundleBin++]->GetIterator(*mDC, false);
        if (!mSub)
            continue;
        mSub->MoveFirst(mPosition);
        if (Objects::ISpatialNode* node = mSub->MoveNext())
            return node;
    }
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
