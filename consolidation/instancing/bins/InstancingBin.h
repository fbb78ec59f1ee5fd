#pragma once

#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/instancing/builders/AInstanceBufferBuilder.h"
#include "consolidation/instancing/items/InstancingSegment.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "foundation/PooledAllocation.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Objects
{
class SharedMatrix;
}

namespace Graphics
{
class TraversalStateList;

namespace Occurrences
{
class AOccurrenceWorld;
}

namespace Instancing
{
class InstancingBufferMapping;
class InstancingItem;
class InstancingNode;
class NonInstancingNode;

// The bin of the items whose keys match, drawn as instances of one shared
// mesh: Add files the items of a pass (those that cannot be instanced become
// NonInstancingNodes drawn on their own), Consolidate turns the pending ones
// into instance records of InstancingNodes, each an InstancedMesh of at most
// about MaxInstancingSize() records; Remove withdraws a node's records,
// which UpdateConsolidation then compacts away. Serves the instancing world
// (InstancingBinKey keys) and the LOD-consolidated world (base keys that
// carry an InstancingBucketKey).
class VYX_GRAPHICS_API InstancingBin : public AOccurrenceItemBin,
                                       public Objects::NetObjectCountImpl<InstancingBin>
{
    VYX_POOLED_ALLOCATION(InstancingBin, 256)
    VYX_NET_OBJECT_COUNT(InstancingBin);

public:
    InstancingBin(Occurrences::AOccurrenceWorld* world, int lod);
    // Copies every field with references; the key moves to the copy.
    InstancingBin(InstancingBin& other);
    InstancingBin& operator=(InstancingBin& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    static int CurObjectCount() { return NetObjectCount(); }

    void AddUnconsolidatedItem(ARenderNode* node) override;
    void RemoveUnconsolidatedItem(ARenderNode* node) override;
    UnorderedListOfNodes& UnconsolidatedItems() override { return mUnconsolidated; }
    // Mode 0 with sourcesOnly: the unconsolidated items, then the sources of
    // the instanced items; otherwise the unconsolidated items, then the
    // instancing nodes, or, with an override effect that has no
    // "EffectInstanced" parameter, the instanced items one by one.
    Objects::IWorldIterator* GetIterator(const Devices::ADrawContext& dc, bool sourcesOnly) override;
    using AOccurrenceItemBin::Add;
    // Files one item; true when it will be instanced.
    bool Add(Devices::ADrawContext& dc, TraversalState* state, ConsolidationMapping* mapping) override;
    // Withdraws everything the bin made for the node.
    void Remove(ARenderNode* node) override;
    // Turns the pending items into instance records (the index builder is
    // only emptied).
    bool Consolidate(Devices::ADrawContext& dc, Devices::VertexBufferBuilder& vertices,
                     Devices::IndexBufferBuilder& indices) override;
    void Key(BaseBucketKey* key) override;
    BaseBucketKey* Key() override { return mKey; }
    const UnorderedListOfNodes* Consolidations() override { return &mInstancingNodes; }
    // Drops invalid segments and compacts the items that held them; nodes
    // left without records go. True when anything was repaired.
    bool UpdateConsolidation() override;
    bool IsEmpty() override;
    void MakeEmpty() override;
    uint64_t SizeofConsolidatedItems(Devices::EMemoryScope) override { return 0; }

    int LOD() const { return mLOD; }
    bool IsPending() const { return mPending; }
    bool IsUpToDate() const { return mUpToDate; }
    const UnorderedListOfNodes& InstancedSources() const { return mInstancedSources; }
    const ListOfInstancingSegment& EmptySegments() const { return mEmptySegments; }
    Devices::EffectInstance* InstancedEffect() const { return mInstancedEffect.Get(); }
    AInstanceBufferBuilder* InstanceBufferBuilder() const { return mBuilder.Get(); }
    Devices::AVertexFormat* InstancedVertexFormat() const { return mInstancedFormat.Get(); }
    Occurrences::AOccurrenceWorld* World() const { return mWorld; }

protected:
    ~InstancingBin() override;

    bool CanBeInstanced(Devices::ADrawContext& dc, TraversalState& state);
    bool RealizeRenderGeometry(Devices::IRenderItem* item);
    bool RealizeInstancedEffectInst(BaseBucketKey* key);
    // A new instancing node bound to the key, appended to the bin's list
    // (which holds it); null when memory is short.
    InstancingNode* ConstructInstancingNode(BaseBucketKey* key);
    InstancingNode* FindInstancingNode(Devices::VertexBufferBuilder& vertices);
    // Appends the item's record to the open node, with its segment; false,
    // with nothing added, when the builder refuses the item or writes no
    // record for it.
    bool AddToInstancingMesh(BaseBucketKey* key, TraversalState* state,
                             Devices::VertexBufferBuilder& vertices, Devices::IRenderItem* item,
                             InstancingItem* instancingItem, InstancingBufferMapping* mapping);
    void Clear();
    // The matrix the item needs to be drawn on its own.
    Objects::SharedMatrix* GetNonInstancingMatrix(TraversalState& state, Devices::IRenderItem& item);

private:
    friend class InstancingBinIterator;

    ConsolidationMapping* MappingOf(ARenderNode* node) const;
    // Gives the open node the records of the vertex builder.
    void FinishNode(InstancingNode& node, Devices::VertexBufferBuilder& vertices, Objects::SBox3& bounds);
    // The pending items drawn on their own after all (no instancing possible).
    void FilePendingUnconsolidated();
    // A pending item drawn on its own: it leaves the instanced sources and
    // its mapping lists it as unconsolidated.
    void FileOnItsOwn(NonInstancingNode& node, TraversalState* state);
    // Unlinks and deletes the buffer mappings of the segments of a node's
    // item (or of the empty segments), invalidating the segments.
    void DetachSegments(const ListOfInstancingSegment& segments, bool dropBin);
    void DetachInstancingNodes(bool dropBin);

    // Drops the source records of the nodes removed since the last update
    // from the instancing nodes (the records hold their nodes).
    void DropRemovedSources();

    UnorderedListOfNodes mUnconsolidated;
    UnorderedListOfNodes mInstancedSources;
    // Nodes removed since the last update, not held.
    Objects::_ArrayList<ARenderNode*> mRemovedSources;
    int mLOD;
    ListOfInstancingSegment mEmptySegments;
    BaseBucketKey* mKey = nullptr;
    Objects::AutoPtr<TraversalStateList> mPendingStates;
    // The NonInstancingNode made for each pending state, in the same order.
    UnorderedListOfNodes mPendingNodes;
    Occurrences::AOccurrenceWorld* mWorld;
    UnorderedListOfNodes mInstancingNodes;
    bool mPending = false;
    bool mUpToDate = true;
    // A realization that failed is not tried again.
    bool mRealizeFailed = false;
    Objects::AutoPtr<Devices::EffectInstance> mInstancedEffect;
    Objects::AutoPtr<AInstanceBufferBuilder> mBuilder;
    Objects::AutoPtr<Devices::AVertexFormat> mInstancedFormat;
    Objects::AutoPtr<Devices::AIndexBuffer> mIndexBuffer;
    Objects::AutoPtr<Devices::AVertexBuffer> mVertexBuffer;
    Objects::EPrimitiveType mPrimitiveType = Objects::EPrimitiveType(0);
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
