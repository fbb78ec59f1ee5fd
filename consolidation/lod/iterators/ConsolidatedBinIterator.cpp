#include "consolidation/lod/iterators/ConsolidatedBinIterator.h"

#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/bins/OccurrenceItemBins.h"
#include "consolidation/lod/nodes/LODConsolidationNode.h"

namespace Vyx
{
namespace Graphics
{
ConsolidatedBinIterator::ConsolidatedBinIterator(LODConsolidationNode* node, int lod,
                                                 Devices::ADrawContext& dc)
    : mDrawContext(&dc)
{
    if (!node)
        return;
    mMultiDraw = node->MultiDraw();
    mCommonSet = &node->CommonBins();
    if (lod >= 0 && lod < LODConsolidationNode::kLODCount)
        mLODSet = &node->LODBins(lod);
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
    if (mSub)
        mSub->Delete();
    mSub = nullptr;
    AOccurrenceItemBin* bin = bins[index];
    if (!bin)
        return nullptr;
    mSub = bin->GetIterator(*mDrawContext, false);
    if (!mSub)
        return nullptr;
    mSub->MoveFirst(mPosition);
    return mSub->MoveNext();
}

void ConsolidatedBinIterator::MoveFirst(vec3<float> position)
{
    mPosition = position;
    mLODIndex = 0;
    mCommonIndex = 0;
    if (mSub)
        mSub->Delete();
    mSub = nullptr;
}

Objects::ISpatialNode* ConsolidatedBinIterator::MoveNext()
{
    if (mSub)
        if (Objects::ISpatialNode* node = mSub->MoveNext())
            return node;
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
