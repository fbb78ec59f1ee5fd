/*
 * Walks a node's bins as one flat sequence of spatial nodes, with one sub-iterator open at a time.
 * The constructor picks the sets, updates and sorts them; MoveFirst then stores the position and
 * rewinds the cursors, and MoveNext drains the open sub-iterator before opening the next. There
 * are two cursors, a plain index per set for the ordinary order and a set, group and index for
 * multi-draw order; mMultiDraw, fixed at construction, chooses between them.
 */
#include "consolidation/lod/iterators/ConsolidatedBinIterator.h"

#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/bins/OccurrenceItemBins.h"
#include "consolidation/lod/nodes/LODConsolidationNode.h"
#include "consolidation/multidraw/MultiDrawBatch.h"

namespace Vyx
{
namespace Graphics
{
ConsolidatedBinIterator::ConsolidatedBinIterator(LODConsolidationNode* node, int lod,
                                                 Devices::ADrawContext& dc)
    : mDrawContext(&dc)
{
    // Without a node both sets stay null and mMultiDraw stays false, so MoveNext answers null from
    // the start.
    if (!node)
        return;
    mCommonSet = &node->CommonBins();
    // A level outside 0..15, such as -1 or 16, leaves mLODSet null, and only the common bins are
    // walked.
    if (lod >= 0 && lod < LODConsolidationNode::kLODCount)
        mLODSet = &node->LODBins(lod);
    // Bins grouped while multi-draw was on are reached only in multi-draw
    // order, also once the option is off.
    auto grouped = [](const OccurrenceItemBins* set)
    { return set && (set->MultiDrawBatchCount() > 0 || set->UnMultiDrawBinCount() > 0); };
    mMultiDraw = node->MultiDraw() || grouped(mCommonSet) || grouped(mLODSet);
    mCommonSet->UpdateConsolidation();
    mCommonSet->Sort(false);
    if (mLODSet)
    {
        mLODSet->UpdateConsolidation();
        mLODSet->Sort(false);
    }
}

ConsolidatedBinIterator::~ConsolidatedBinIterator()
{
    if (mSub)
        mSub->Delete();
}

void ConsolidatedBinIterator::Delete()
{
    delete this;
}

Objects::ISpatialNode* ConsolidatedBinIterator::Open(OccurrenceItemBins& bins, int index)
{
    AOccurrenceItemBin* bin = bins[index];
    return Open(bin ? bin->GetIterator(*mDrawContext, false) : nullptr);
}

// Takes over sub: the one open before is deleted first, and a null sub leaves nothing open. The
// new one is rewound to the stored position before its first node is asked for; a null answer
// sends the caller on to the next bin.
Objects::ISpatialNode* ConsolidatedBinIterator::Open(Objects::IWorldIterator* sub)
{
    if (mSub)
        mSub->Delete();
    mSub = sub;
    if (!mSub)
        return nullptr;
    mSub->MoveFirst(mPosition);
    return mSub->MoveNext();
}

Objects::ISpatialNode* ConsolidatedBinIterator::MoveNextMultiDraw()
{
    // The cursor lives in members, so a call resumes where the last one returned. Leaving a set
    // resets group and index, also when continue skips it.
    for (; mMultiDrawSet < 2; ++mMultiDrawSet, mMultiDrawGroup = 0, mMultiDrawIndex = 0)
    {
        OccurrenceItemBins* set = mMultiDrawSet == 0 ? mCommonSet : mLODSet;
        if (!set || (mMultiDrawSet == 1 && set == mCommonSet))
            continue;
        for (; mMultiDrawGroup < eGroupCount; ++mMultiDrawGroup, mMultiDrawIndex = 0)
        {
            for (;;)
            {
                Objects::IWorldIterator* sub = nullptr;
                const int i = mMultiDrawIndex;
                if (mMultiDrawGroup == eBatches)
                {
                    if (i >= set->MultiDrawBatchCount())
                        break;
                    sub = set->MultiDrawBatchAt(i)->GetIterator(*mDrawContext, false);
                }
                else if (mMultiDrawGroup == eUnMultiDrawBins)
                {
                    if (i >= set->UnMultiDrawBinCount())
                        break;
                    sub = set->UnMultiDrawBinAt(i)->GetIterator(*mDrawContext, false);
                }
                else
                {
                    // Bundle bins filed since the last merge and the other bins.
                    if (i >= set->Count())
                        break;
                    AOccurrenceItemBin* bin = (*set)[i];
                    sub = bin ? bin->GetIterator(*mDrawContext, false) : nullptr;
                }
                // Advanced before Open, so that an empty bin is not opened again and the next call
                // goes on with the one after it.
                ++mMultiDrawIndex;
                if (Objects::ISpatialNode* node = Open(sub))
                    return node;
            }
        }
    }
    return nullptr;
}

void ConsolidatedBinIterator::MoveFirst(vec3<float> position)
{
    mPosition = position;
    mLODIndex = 0;
    mCommonIndex = 0;
    mMultiDrawSet = 0;
    mMultiDrawGroup = 0;
    mMultiDrawIndex = 0;
    if (mSub)
        mSub->Delete();
    // Must be null after the delete, or the next MoveNext would read a deleted iterator.
    mSub = nullptr;
}

Objects::ISpatialNode* ConsolidatedBinIterator::MoveNext()
{
    if (mSub)
        if (Objects::ISpatialNode* node = mSub->MoveNext())
            return node;
    if (mMultiDraw)
        return MoveNextMultiDraw();
    // The LOD's bins in index order, then the common bins; a bin that
    // yields nothing is passed over.
    while (mLODSet && mLODIndex < mLODSet->Count())
        if (Objects::ISpatialNode* node = Open(*mLODSet, mLODIndex++))
            return node;
    while (mCommonSet && mCommonIndex < mCommonSet->Count())
        if (Objects::ISpatialNode* node = Open(*mCommonSet, mCommonIndex++))
            return node;
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
