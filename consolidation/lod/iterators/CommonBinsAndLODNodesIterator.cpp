#include "consolidation/lod/iterators/CommonBinsAndLODNodesIterator.h"

#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/bins/OccurrenceItemBins.h"
#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/nodes/TextLODConsolidationNode.h"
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
    const int members = mCell ? mCell->MemberCount() : 0;
    while (mMemberIndex < mEndMember && mMemberIndex < members)
    {
        ARenderNode* member = mCell->Member(mMemberIndex++);
        if (member && member->Test(ItemFlag::HasLODs) && !member->Test(mExcludedFlags))
            return member;
    }
    mMemberIndex = std::max(mMemberIndex, mEndMember);
    if (mSub)
        if (Objects::ISpatialNode* node = mSub->MoveNext())
            return node;
    while (mBins && mBinIndex < mBins->Count())
    {
        AOccurrenceItemBin* bin = (*mBins)[mBinIndex++];
        Objects::IWorldIterator* next = bin ? bin->GetIterator(mDrawContext, false) : nullptr;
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
