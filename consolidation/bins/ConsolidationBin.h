#pragma once

#include <cstdint>

#include "consolidation/bins/AOccurrenceItemBin.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "pipeline/lists/TraversalStateArray.h"
#include "platform/objects/Formats.h"

namespace Vyx
{
namespace Objects
{
class ADevMatrix;
}

namespace Devices
{
class AVertexFormat;
class IConsolidateableGeom;
class IRenderGeom;
class ListOfRenderables;
} // namespace Devices

namespace Graphics
{
class ConsolidatedNode;
class GeometryNode;
class LODConsolidatedWorld;
class MultiDrawBatch;
class SourceMapping;
struct ConsolidationSource;
struct MeshDesc;
struct MultiDrawSource;

// The LOD path's unit of merging: the render items of one bucket key in one
// LOD of a LOD consolidation node. Add queues the items that may be merged
// and wraps the others in NonConsolidatedNodes at once; Consolidate copies
// the queued geometry into ConsolidatedNodes of at most MaxConsolidationSize
// primitives each, whose SourceMapping records where every source went, so
// that a removal only rewrites the index buffer and a partly filled node is
// refilled rather than started again.
class VYX_GRAPHICS_API ConsolidationBin : public AOccurrenceItemBin,
                                          public Objects::NetObjectCountImpl<ConsolidationBin>
{
public:
    explicit ConsolidationBin(LODConsolidatedWorld* world);
    // A bin owns its key and its queued states: copies are forbidden, so
    // that no two bins give back the same states or delete the same key.
    ConsolidationBin(const ConsolidationBin&) = delete;
    ConsolidationBin& operator=(const ConsolidationBin&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    static int CurObjectCount() { return NetObjectCount(); }

    void AddUnconsolidatedItem(ARenderNode* node) override;
    void RemoveUnconsolidatedItem(ARenderNode* node) override;
    UnorderedListOfNodes& UnconsolidatedItems() override { return mUnconsolidated; }
    Objects::IWorldIterator* GetIterator(const Devices::ADrawContext& dc, bool flag) override;
    using AOccurrenceItemBin::Add;
    // Queues the state when its item may be merged (true: the bin keeps the
    // state); otherwise wraps the item in a NonConsolidatedNode, gives the
    // state back to its pool and answers false.
    bool Add(Devices::ADrawContext& dc, TraversalState* state, ConsolidationMapping* mapping) override;
    void Remove(ARenderNode* node) override;
    bool Consolidate(Devices::ADrawContext& dc, Devices::VertexBufferBuilder& vb,
                     Devices::IndexBufferBuilder& ib) override;
    void Key(BaseBucketKey* key) override;
    BaseBucketKey* Key() override { return mKey; }
    const UnorderedListOfNodes* Consolidations() override { return &mConsolidated; }
    bool UpdateConsolidation() override;
    bool IsEmpty() override;
    bool IsUsedByMultiDraw() override { return mUsedByMultiDraw; }
    void IsUsedByMultiDraw(bool on) override { mUsedByMultiDraw = on; }
    void MakeEmpty() override;
    uint64_t SizeofConsolidatedItems(Devices::EMemoryScope scope) override;
    void IsSorted(bool on) override { mSorted = on; }
    bool IsSorted() override { return mSorted; }
    bool GetConsolidationUpdationFlag() override { return mUpdated; }
    void ResetConsolidationUpdationFlag() override { mUpdated = false; }

    bool NeedsConsolidation() const { return mNeedsConsolidation; }
    int PendingCount() const { return mPending.Count(); }
    // Points a bin iterator at this bin and restarts it.
    void ResetIterator(Objects::IWorldIterator* iterator);
    bool SupportMultiDraw() const;
    // The multi-draw batch that draws the bin's merged geometry (not held:
    // the batch holds the bin and detaches it when it goes).
    void SetMultiDrawBatch(MultiDrawBatch* batch) { mMultiDrawBatch = batch; }
    MultiDrawBatch* GetMultiDrawBatch() const { return mMultiDrawBatch; }
    // The queue's index and vertex counts (k indices per primitive for
    // geometry without indices).
    void EstimateBufferBuilderSize(int& indexCount, int& vertexCount, int k) const;
    // Appends the queue to the builders as pieces of one multi-draw draw,
    // its indices counted from vertexBase on (the vertices the draw already
    // holds). Items the builders cannot take are kept unmerged.
    bool ConsolidateForMultiDraw(int vertexBase, Devices::AVertexFormat* format,
                                 Devices::VertexBufferBuilder& vb, Devices::IndexBufferBuilder& ib,
                                 MultiDrawSource& target, SourceMapping* mapping);

    // List indices for geometry without an index buffer: count primitives
    // of the type from vertex base on (strips become lists).
    static void ConstructIndexBuffer(Devices::IndexBufferBuilder& ib, int base, int count,
                                     Objects::EPrimitiveType type);

    // What a merged node takes from its bin's key: scheme, shader stages,
    // the identity matrix, locale, priority, shadow and occlusion flags,
    // clipping planes, style graph and its render item's drawing state.
    static void TakeKeyDrawingState(GeometryNode& node, BaseBucketKey& key);

protected:
    // Destroys the queue and the nodes (Clear) and the key.
    ~ConsolidationBin() override;

    bool CanBeConsolidated(Devices::ADrawContext& dc, TraversalState& state);
    GeometryNode* FindConsolidationNode(int primitives, Devices::IndexBufferBuilder& ib,
                                        Devices::VertexBufferBuilder& vb, bool& reused);
    GeometryNode* ConstructConsolidationNode(BaseBucketKey* key);
    bool AddOldConsolidation(SourceMapping* mapping, Devices::IConsolidateableGeom* geometry,
                             Devices::IndexBufferBuilder& ib, Devices::VertexBufferBuilder& vb,
                             int primitives);
    void UpdateConsolidationMesh(Devices::IndexBufferBuilder& ib, Devices::VertexBufferBuilder& vb,
                                 Objects::EPrimitiveType type, Devices::ADrawContext& dc,
                                 ConsolidatedNode* node, bool reused, bool page);
    bool AddSourceMeshData(int vertexBase, Devices::IConsolidateableGeom* geometry,
                           Objects::ADevMatrix* matrix, Devices::IndexBufferBuilder& ib,
                           Devices::VertexBufferBuilder& vb, MeshDesc& desc);
    void Clear();

private:
    struct MergeTarget;
    // Wraps the state's item in a node of its own that keeps it unmerged.
    void KeepUnmerged(TraversalState& state, ConsolidationMapping* mapping);
    // Rewrites a node's index buffer from its surviving sources; false when
    // nothing survives (the node is then dropped).
    bool CompactIndices(GeometryNode* node);
    // Repairs the nodes that lost sources; a node whose repair fails goes.
    void RepairNodes(GeometryNode* keep);
    void FinishNode(MergeTarget& target, Devices::IndexBufferBuilder& ib, Devices::VertexBufferBuilder& vb,
                    Objects::EPrimitiveType type, Devices::ADrawContext& dc);
    void RemoveFromMapping(ARenderNode* node);
    ConsolidationMapping* MappingOf(ARenderNode* node) const;
    unsigned long long WorldID() const;

    LODConsolidatedWorld* mWorld;
    UnorderedListOfNodes mUnconsolidated;
    BaseBucketKey* mKey = nullptr;
    TraversalStateArray mPending;
    UnorderedListOfNodes mConsolidated{1};
    bool mUsedByMultiDraw = false;
    MultiDrawBatch* mMultiDrawBatch = nullptr;
    bool mNeedsConsolidation = false;
    bool mNodesIntact = true;
    bool mSorted = true;
    bool mUpdated = false;
    bool mMultiDrawEnabled;

    VYX_NET_OBJECT_COUNT(ConsolidationBin);
};
} // namespace Graphics
} // namespace Vyx
