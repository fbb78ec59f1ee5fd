/*
 * Keeps, for one occurrence, two parallel lists: the bins that hold it and, at the same index, the
 * segments it has in each of those bins. Adding a bin creates its empty segment list, and later
 * segments are filed by looking up the bin's index. Withdrawal goes the other way: the segments
 * are invalidated, then their list is deleted. Items drawn without instancing are kept in a
 * separate list that the bin operations never touch.
 */
#include "consolidation/instancing/nodes/OccurrenceNode.h"

#include "core/nodes/ItemFlags.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
OccurrenceNode::OccurrenceNode(TraversalState& state) : AOccurrenceNode(state)
{
    // An occurrence without a source node keeps the flags its base class gave it.
    if (ARenderNode* source = RenderNode())
        ItemFlags(source->ItemFlags() | ItemFlag::Instancing);
}

OccurrenceNode::~OccurrenceNode()
{
    // The segment lists are held as plain pointers, so they have to be deleted here; clearing also
    // invalidates their segments.
    ClearBins();
}

Objects::UString* OccurrenceNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Instancing.OccurrenceNode");
    return id;
}

void* OccurrenceNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AOccurrenceNode::GetInterface(id);
}

Objects::UString* OccurrenceNode::ClassName()
{
    return InterfaceID();
}

void OccurrenceNode::AddBin(AOccurrenceItemBin* bin)
{
    // A second list for the same bin would be unreachable, because lookups stop at the first
    // matching index.
    if (!bin || mBins.Contains(bin))
        return;
    auto* segments = new (std::nothrow) ListOfInstancingSegment();
    if (!segments)
        return;
    // The two lists grow together or not at all.
    if (!mBins.Add(bin))
    {
        delete segments;
        return;
    }
    if (!mBinSegments.Add(segments))
    {
        // The bin just appended is the last entry, so removing that one restores the state before
        // the call.
        mBins.RemoveAt(mBins.Count() - 1);
        delete segments;
    }
}

bool OccurrenceNode::AddSegment(AOccurrenceItemBin* bin, InstancingSegment* segment)
{
    ListOfInstancingSegment* segments = Segments(bin);
    return segments && segment && segments->Add(segment);
}

ListOfInstancingSegment* OccurrenceNode::Segments(AOccurrenceItemBin* bin) const
{
    const int i = mBins.IndexOf(bin);
    return i >= 0 ? mBinSegments[i] : nullptr;
}

void OccurrenceNode::InvalidateBinSegments(AOccurrenceItemBin*, ListOfInstancingSegment& segments)
{
    for (int i = 0; i < segments.Count(); ++i)
        if (InstancingSegment* segment = segments[i])
            segment->Invalidate();
}

void OccurrenceNode::RemoveBin(AOccurrenceItemBin* bin)
{
    const int i = mBins.IndexOf(bin);
    if (i < 0)
        return;
    ListOfInstancingSegment* segments = mBinSegments[i];
    // Both removals use the same index, which keeps later entries paired: with bins A, B, C,
    // removing B (index 1) moves C and its segments from 2 to 1 in both lists.
    mBins.RemoveAt(i);
    mBinSegments.RemoveAt(i);
    if (segments)
    {
        InvalidateBinSegments(bin, *segments);
        delete segments;
    }
}

void OccurrenceNode::ClearBins()
{
    for (int i = 0; i < mBinSegments.Count(); ++i)
        if (ListOfInstancingSegment* segments = mBinSegments[i])
        {
            InvalidateBinSegments(mBins[i], *segments);
            delete segments;
        }
    mBinSegments.Clear();
    mBins.Clear();
}

void OccurrenceNode::AddUninstancedItem(GeometryNode* item)
{
    // Duplicates are accepted, so an item added twice needs two removals.
    if (item)
        mUninstancedItems.Add(item);
}

void OccurrenceNode::RemoveUninstancedItem(GeometryNode* item)
{
    const int i = mUninstancedItems.IndexOf(item);
    if (i >= 0)
        mUninstancedItems.RemoveAt(i);
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
