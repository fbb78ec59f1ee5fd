/*
 * Walks what one consolidation node has to draw in two stages: first the node's cell members that
 * have LODs and carry no excluded flag, then the items of its common bins. The constructor fixes
 * the member range and brings the bins up to date, MoveFirst rewinds and stores the eye, and
 * MoveNext returns one node per call until it gives null. A single sub-iterator, owned here,
 * carries the position inside the current batch or bin between calls.
 */
#include "consolidation/lod/iterators/CommonBinsAndLODNodesIterator.h"

#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/bins/OccurrenceItemBins.h"
#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/nodes/TextLODConsolidationNode.h"
#include "consolidation/multidraw/MultiDrawBatch.h"
#include "core/nodes/ItemFlags.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Members that cannot be merged (and, in text cells, members with a style
// graph) are drawn through the bins' unmerged items instead.
constexpr unsigned int kUnmergeable = ItemFlag::NotDrawn | ItemFlag::AlreadyConsolidated;
} // namespace

CommonBinsAndLODNodesIterator::CommonBinsAndLODNodesIterator(LODConsolidationNode* node,
                                                             Devices::ADrawContext& dc)
    : mDrawContext(dc)
{
    if (!node)
        return;
    mFirstMember = mMemberIndex = node->CellMemberStart();
    // The end is exclusive: a start of 3 and a count of 4 cover members 3 to 6.
    mEndMember = node->CellMemberStart() + node->CellMemberCount();
    mBins = &node->CommonBins();
    mCell = node->Cell();
    mBins->UpdateConsolidation();
    mBins->Sort(false);
    mExcludedFlags = node->GetInterface(TextLODConsolidationNode::InterfaceID())
                         ? (kUnmergeable | ItemFlag::HasStyle)
                         : kUnmergeable;
}

CommonBinsAndLODNodesIterator::~CommonBinsAndLODNodesIterator()
{
    if (mSub)
        mSub->Delete();
}

void CommonBinsAndLODNodesIterator::Delete()
{
    delete this;
}

void CommonBinsAndLODNodesIterator::MoveFirst(vec3<float> eye)
{
    mMemberIndex = mFirstMember;
    mBinIndex = 0;
    if (mSub)
        mSub->Delete();
    mSub = nullptr;
    mEye = eye;
}

Objects::ISpatialNode* CommonBinsAndLODNodesIterator::MoveNext()
{
    // Read again on each call, so a cell that has shrunk below the stored range is not indexed
    // past its end.
    const int members = mCell ? mCell->MemberCount() : 0;
    while (mMemberIndex < mEndMember && mMemberIndex < members)
    {
        ARenderNode* member = mCell->Member(mMemberIndex++);
        if (member && member->Test(ItemFlag::HasLODs) && !member->Test(mExcludedFlags))
            return member;
    }
    // Closes the member stage even when the cell ran short, so members added later cannot reopen
    // it once the bins have begun.
    mMemberIndex = std::max(mMemberIndex, mEndMember);
    if (mSub)
        if (Objects::ISpatialNode* node = mSub->MoveNext())
            return node;
    // The common set's multi-draw batches and the bins left out of them
    // come first, then its other bins.
    const int batches = mBins ? mBins->MultiDrawBatchCount() : 0;
    const int leftOut = mBins ? mBins->UnMultiDrawBinCount() : 0;
    while (mBins && mBinIndex < batches + leftOut + mBins->Count())
    {
        // One index spans three runs: with 2 batches and 1 left-out bin, 0 and 1 are batches, 2 is
        // left-out bin 0 and 3 is common bin 0.
        const int i = mBinIndex++;
        Objects::IWorldIterator* next = nullptr;
        if (i < batches)
            next = mBins->MultiDrawBatchAt(i)->GetIterator(mDrawContext, false);
        else if (AOccurrenceItemBin* bin = i < batches + leftOut ? mBins->UnMultiDrawBinAt(i - batches)
                                                                 : (*mBins)[i - batches - leftOut])
            next = bin->GetIterator(mDrawContext, false);
        // The same iterator may come back for the next source, and deleting it then would leave
        // mSub dangling.
        if (mSub && mSub != next)
            mSub->Delete();
        mSub = next;
        if (!mSub)
            continue;
        mSub->MoveFirst(mEye);
        if (Objects::ISpatialNode* node = mSub->MoveNext())
            return node;
    }
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
