#pragma once

#include "consolidation/bins/OccurrenceItemBins.h"
#include "core/bsp/BSPCell.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class AVirtualDevice;
} // namespace Devices

namespace Objects
{
class IWorldIterator;
}

namespace Graphics
{
class BaseBucketKey;
class ConsolidationBin;

// The consolidation bins of one LOD whose keys multi-draw-match the batch key
// (the key of its first bin), drawn together by the multi-draw nodes built for
// them: each node's indirect mesh draws every bin's merged geometry as one
// draw, with the bin's material taken from the node's material buffer.
// Reference counted: the manager holds one reference per batch; the bins
// point at their batch without one, and a batch that goes detaches them.
class VYX_GRAPHICS_API MultiDrawBatch : public Objects::ARefCounted,
                                        public Objects::NetObjectCountImpl<MultiDrawBatch>
{
public:
    MultiDrawBatch() = default;
    explicit MultiDrawBatch(BaseBucketKey* key) : mKey(key) {}
    // Copies share the key, the bins and the nodes (taking references) and
    // the flags; the bins keep pointing at the batch they were given to.
    MultiDrawBatch(const MultiDrawBatch& other);
    MultiDrawBatch& operator=(const MultiDrawBatch& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    static int CurObjectCount() { return NetObjectCount(); }

    BaseBucketKey* Key() const { return mKey; }
    UnorderedListOfBins& Bins() { return mBins; }
    UnorderedListOfNodes& Nodes() { return mNodes; }
    bool IsUpToDate() const { return mUpToDate; }
    bool NewNode() const { return mNewNode; }

    // Whether the bin's key multi-draw-matches the batch key.
    bool Match(ConsolidationBin* bin) const;
    // Takes the bin (with a reference) and points it at this batch.
    void AddConsolidationBin(ConsolidationBin* bin);
    // No multi-draw node and no bin that holds anything.
    bool IsEmpty();
    // Appends every bin's queued geometry to the multi-draw nodes.
    void Consolidate(Devices::AVirtualDevice& device);
    // Rebuilds the index buffers of nodes that lost sources; false (and
    // nothing done) when the batch is up to date.
    bool UpdateConsolidation();
    // Takes a source node out of every multi-draw node; the batch is out of
    // date when anything went.
    void Remove(ARenderNode* node);
    // A new iterator over the batch's nodes (the caller deletes it).
    Objects::IWorldIterator* GetIterator(const Devices::ADrawContext& dc, bool flag);
    // Points a batch iterator back at this batch's first node.
    void ResetIterator(Objects::IWorldIterator* iterator);

protected:
    // Detaches the bins that still point at the batch.
    ~MultiDrawBatch() override;

private:
    BaseBucketKey* mKey = nullptr;
    UnorderedListOfBins mBins;
    UnorderedListOfNodes mNodes;
    bool mUpToDate = true;
    bool mNewNode = false;

    VYX_NET_OBJECT_COUNT(MultiDrawBatch);
};
} // namespace Graphics
} // namespace Vyx
