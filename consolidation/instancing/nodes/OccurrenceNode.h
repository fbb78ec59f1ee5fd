#pragma once

#include "consolidation/bins/ListOfOccurenceItemBins.h"
#include "consolidation/instancing/items/InstancingSegment.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/occurrences/AOccurrenceNode.h"
#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"

namespace Vyx
{
namespace Graphics
{
class AOccurrenceItemBin;

namespace Instancing
{
class LODInstancingCell;

// The instancing world's occurrence node: one appearance of a host's leaf,
// filed as a member of a LOD instancing cell. It names the cell that holds it
// (without holding it) and lists the bins that hold it as an item drawn on
// its own, each with a list of segments of its records, so that it can
// leave them when it is withdrawn.
class VYX_GRAPHICS_API OccurrenceNode : public Occurrences::AOccurrenceNode,
                                        public Objects::NetObjectCountImpl<OccurrenceNode>
{
    VYX_POOLED_ALLOCATION(OccurrenceNode, 32)
    VYX_NET_OBJECT_COUNT(OccurrenceNode);

public:
    // The occurrence of the node the state visits; its item flags are the
    // source node's with Instancing added.
    explicit OccurrenceNode(TraversalState& state);
    // The bins and the cell belong to one occurrence: copies are not made.
    OccurrenceNode(const OccurrenceNode&) = delete;
    OccurrenceNode& operator=(const OccurrenceNode&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    bool Instanced() const { return mInstanced; }
    void Instanced(bool on) { mInstanced = on; }
    LODInstancingCell* Cell() const { return mCell; }
    void Cell(LODInstancingCell* cell) { mCell = cell; }

    const ListOfOccurenceItemBins& Bins() const { return mBins; }
    bool HasBin(AOccurrenceItemBin* bin) const { return mBins.Contains(bin); }
    // Appends the bin, with an empty segment list, unless it is listed
    // already.
    void AddBin(AOccurrenceItemBin* bin);
    // Appends the segment (with a reference) to the list of a listed bin;
    // false for a bin not listed.
    bool AddSegment(AOccurrenceItemBin* bin, InstancingSegment* segment);
    // The segments of a listed bin, or null.
    ListOfInstancingSegment* Segments(AOccurrenceItemBin* bin) const;
    // Removes the bin (keeping the order of the others); its segments are
    // invalidated and their list goes.
    void RemoveBin(AOccurrenceItemBin* bin);
    // Every bin goes, as RemoveBin does.
    void ClearBins();
    static void InvalidateBinSegments(AOccurrenceItemBin* bin, ListOfInstancingSegment& segments);

    const ListOfItems& UninstancedItems() const { return mUninstancedItems; }
    void AddUninstancedItem(GeometryNode* item);
    // Removes the first record of the item, keeping the order of the others.
    void RemoveUninstancedItem(GeometryNode* item);
    void ClearUninstancedItems() { mUninstancedItems.Clear(); }

protected:
    ~OccurrenceNode() override;

private:
    bool mInstanced = false;
    LODInstancingCell* mCell = nullptr;
    ListOfOccurenceItemBins mBins;
    // One segment list per entry of mBins, at the same index; owned.
    Objects::_ArrayList<ListOfInstancingSegment*> mBinSegments;
    ListOfItems mUninstancedItems;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
