/*
 * Keeps bins with matching keys together with the nodes that draw them. Bins enter through
 * AddConsolidationBin, Consolidate turns their geometry into nodes, and Remove takes a source node
 * out again and marks the batch out of date for the next UpdateConsolidation. Each pass builds a
 * short-lived MultiDrawConsolidator over the batch's own lists and new-node flag, so its results
 * stay in the batch.
 */
#include "consolidation/multidraw/MultiDrawBatch.h"

#include "consolidation/bins/ConsolidationBin.h"
#include "consolidation/bins/ConsolidationBinSupport.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/members/SourceMapping.h"
#include "consolidation/multidraw/MultiDrawBatchIterator.h"
#include "consolidation/multidraw/MultiDrawConsolidator.h"
#include "consolidation/multidraw/MultiDrawNode.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
ConsolidationBin* AsConsolidationBin(AOccurrenceItemBin* bin)
{
    return bin ? static_cast<ConsolidationBin*>(bin->GetInterface(ConsolidationBin::InterfaceID())) : nullptr;
}
} // namespace

MultiDrawBatch::MultiDrawBatch(const MultiDrawBatch& other)
    : ARefCounted(other), NetObjectCountImpl(other), mKey(other.mKey), mBins(other.mBins),
      mNodes(other.mNodes), mUpToDate(other.mUpToDate), mNewNode(other.mNewNode)
{
}

// Assigns the members but not the ARefCounted base: the reference count belongs to the holders of
// this object and must not change with its contents.
MultiDrawBatch& MultiDrawBatch::operator=(const MultiDrawBatch& other)
{
    if (this == &other)
        return *this;
    mKey = other.mKey;
    mBins = other.mBins;
    mNodes = other.mNodes;
    mUpToDate = other.mUpToDate;
    mNewNode = other.mNewNode;
    return *this;
}

MultiDrawBatch::~MultiDrawBatch()
{
    // Copies share bins, so a bin in the list may point at another batch. The test keeps a dying
    // copy from detaching bins that the other batch still serves.
    for (int i = 0; i < mBins.Count(); ++i)
        if (ConsolidationBin* bin = AsConsolidationBin(mBins[i]))
            if (bin->GetMultiDrawBatch() == this)
            {
                bin->SetMultiDrawBatch(nullptr);
                bin->IsUsedByMultiDraw(false);
            }
}

Objects::UString* MultiDrawBatch::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"MultiDrawBatch");
    return id;
}

void* MultiDrawBatch::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Objects::UString* MultiDrawBatch::ClassName()
{
    return InterfaceID();
}

bool MultiDrawBatch::Match(ConsolidationBin* bin) const
{
    return bin && mKey && mKey->MultiDrawMatch(bin->Key());
}

void MultiDrawBatch::AddConsolidationBin(ConsolidationBin* bin)
{
    if (!bin)
        return;
    (void)mBins.Add(bin);
    bin->IsUsedByMultiDraw(true);
    bin->SetMultiDrawBatch(this);
}

bool MultiDrawBatch::IsEmpty()
{
    if (mNodes.Count() > 0)
        return false;
    for (int i = 0; i < mBins.Count(); ++i)
        if (mBins[i] && !mBins[i]->IsEmpty())
            return false;
    return true;
}

void MultiDrawBatch::Consolidate(Devices::AVirtualDevice& device)
{
    MultiDrawConsolidator consolidator(mBins, mNodes, mKey, mNewNode);
    consolidator.Consolidate(device);
}

bool MultiDrawBatch::UpdateConsolidation()
{
    if (mUpToDate)
        return false;
    MultiDrawConsolidator consolidator(mBins, mNodes, mKey, mNewNode);
    consolidator.UpdateConsolidation();
    mUpToDate = true;
    return true;
}

// Restore runs first so that a host mapping can put its kept sources back before the node is
// looked up among them. Nodes that held nothing of the source are left untouched, and so is the
// up-to-date flag if none did.
void MultiDrawBatch::Remove(ARenderNode* node)
{
    if (!node)
        return;
    for (int i = 0; i < mNodes.Count(); ++i)
    {
        auto* multi = static_cast<MultiDraw::MultiDrawNode*>(
            mNodes[i]->GetInterface(MultiDraw::MultiDrawNode::InterfaceID()));
        SourceMapping* mapping = multi ? SourceMapping::Get(multi, false) : nullptr;
        if (!mapping)
            continue;
        mapping->Restore(multi, node, true);
        if (!mapping->Remove(node))
            continue;
        ConsolidationBinSupport::RegisterBaseData(*multi);
        multi->InvalidateStyleAttachments();
        mUpToDate = false;
    }
}

Objects::IWorldIterator* MultiDrawBatch::GetIterator(const Devices::ADrawContext&, bool)
{
    return new MultiDrawBatchIterator(this);
}

void MultiDrawBatch::ResetIterator(Objects::IWorldIterator* iterator)
{
    // Null and iterators of another class fail the cast and are ignored.
    if (auto* own = dynamic_cast<MultiDrawBatchIterator*>(iterator))
        own->Reset(this);
}
} // namespace Graphics
} // namespace Vyx
