/*
 * Wraps a spatial cell in a generated filter node exempt from culling, and converts between a
 * source record's plain render node and its occurrence view. The filter's allocation may fail, so
 * it is tested for null before use.
 */
#include "consolidation/world/ConsolidationBucket.h"

#include "consolidation/occurrences/AOccurrenceNode.h"
#include "consolidation/world/ConsolidationSource.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
ConsolidationBucket::ConsolidationBucket(ISpatialCell* cell)
{
    mFilter = new (std::nothrow) FilterNode(cell);
    if (FilterNode* filter = mFilter.Get())
        filter->SetFlags(ItemFlag::NoCulling | ItemFlag::Generated, true);
}

ConsolidationBucket::ConsolidationBucket(const ConsolidationBucket& other)
    : IDelete(), NetObjectCountImpl<ConsolidationBucket>(other), mFilter(other.mFilter),
      mNeedsConsolidation(other.mNeedsConsolidation)
{
}

ConsolidationBucket& ConsolidationBucket::operator=(const ConsolidationBucket& other)
{
    // Both buckets now hold the same filter, so setting a cell on either one changes it for both;
    // the flag below stays separate.
    mFilter = other.mFilter;
    mNeedsConsolidation = other.mNeedsConsolidation;
    return *this;
}

void ConsolidationBucket::Cell(ISpatialCell* cell)
{
    if (FilterNode* filter = mFilter.Get())
        filter->ChildNode(cell);
}

void ConsolidationSource::Occurrence(Occurrences::AOccurrenceNode* occurrence)
{
    node = occurrence;
}

Occurrences::AOccurrenceNode* ConsolidationSource::Occurrence() const
{
    // The occurrence is recovered by interface id, not by downcasting the stored node.
    ARenderNode* n = node.Get();
    return n ? static_cast<Occurrences::AOccurrenceNode*>(
                   n->GetInterface(Occurrences::AOccurrenceNode::InterfaceID()))
             : nullptr;
}
} // namespace Graphics
} // namespace Vyx
