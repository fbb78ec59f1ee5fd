#pragma once

#include "consolidation/world/ConsolidationBuckets.h"
#include "core/bsp/BSPCell.h"
#include "core/bsp/CellSettling.h"
#include "core/nodes/FilterNode.h"
#include "core/nodes/RenderNodeList.h"
#include "core/worlds/AWorld.h"
#include "core/worlds/SingleNodeWorld.h"
#include "foundation/Export.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/ListOfRenderables.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/objects/threads/Mutex.h"

#include <vector>

namespace Vyx
{
namespace Devices
{
class AIndexBuffer;
class IConsolidateableGeom;
class IndexBufferBuilder;
class VertexBufferBuilder;
} // namespace Devices

namespace Graphics
{
class BaseBucketKey;
class CandidateItemNode;
class ConsolidationBucket;
class ConsolidationNode;
struct ConsolidationSource;
class ListOfAgents;

// A world that merges the render items of many small geometry nodes into a
// few large meshes, grouped by bucket key and by BSP cell. Every node added
// sits in the main scene (a BSP cell of every regular node); each is also run
// once through a private pipeline whose consolidation agent files its items as
// candidates in the bucket of their key. The first iteration after an edit
// merges every changed bucket cell by cell. Nodes that cannot be
// merged go to the non-consolidated cell; nodes that are never culled to the
// no-culling list. Nodes with levels of detail may be merged per LOD.
//
// Threads: edits (adding, removing, change notifications, Clear, the merges
// that Consolidate asks for) come from one thread while no pass runs. The
// first pass to start after an edit, whatever its filter, brings the world to
// rest before any pass walks it: it files what earlier passes found to file,
// closes the holes of the no-culling list, merges every bucket that needs it
// (side by side on the task scheduler), splits every cell that has a split
// pending and builds the cells' and merged nodes' boxes; passes starting
// meanwhile wait for it. Until the next edit nothing a pass reads changes, so
// any number of passes (serial or parallel, drawing passes and picks, on
// separate threads) may walk the world at once. With per-LOD merging on,
// passes may overlap too: the first pass to realize a node with levels of
// detail files it, and what passes filed is settled by a pass that starts
// while none runs (a pass runs until nothing of it holds its iterator's sync
// object); merged LOD nodes build finer levels as they are drawn, each into
// a copy of their LODMesh, so a pass drawing the one before sees it unchanged.
class VYX_GRAPHICS_API ConsolidatedWorld : public AWorld,
                                           public Objects::NetObjectCountImpl<ConsolidatedWorld>
{
public:
    explicit ConsolidatedWorld(Devices::AVirtualDevice* device);
    // The world owns the prototype key from now on.
    ConsolidatedWorld(Devices::AVirtualDevice* device, BaseBucketKey* key);
    ConsolidatedWorld(const ConsolidatedWorld&) = delete;
    ConsolidatedWorld& operator=(const ConsolidatedWorld&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    int Count() override;
    // 0: the main scene and the no-culling list; 1: the buckets, the
    // non-consolidated cell and the no-culling list; 3: all of them. The
    // first iterator after an edit settles the world first (see above),
    // merging every bucket that needs it. Any other filter is reported and
    // answers null.
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using AWorld::GetIterator;
    void NodeAboutToChange(Objects::ISpatialNode* node, unsigned int flags) override;
    void NodeChanged(Objects::ISpatialNode* node, unsigned int flags) override;
    void Clear() override;
    bool IsConsolidated() override { return true; }

    // Files a candidate in the bucket of its item's key.
    virtual void AddToConsolidation(CandidateItemNode* candidate, TraversalState& state, bool lod);
    // Appends one geometry to the builders: indices (generated when it has
    // none), then its vertices in world space.
    virtual void AddToConsolidationMesh(Devices::IRenderGeom* geometry, ARenderNode* node,
                                        Devices::IRenderItem* item, Devices::IndexBufferBuilder& ib,
                                        Devices::VertexBufferBuilder& vb, bool pageToDisk);
    virtual void AddToConsolidationMesh(ConsolidationSource& source, ConsolidationNode* node,
                                        Devices::IndexBufferBuilder& ib, Devices::VertexBufferBuilder& vb,
                                        bool pageToDisk);

    void AddNonConsolidated(ARenderNode* node);

    bool UseLOD() const { return mUseLOD; }
    void UseLOD(bool on) { mUseLOD = on; }
    bool ConsolidateLODs() const { return mConsolidateLODs; }
    void ConsolidateLODs(bool on) { mConsolidateLODs = on; }
    bool ConsolidateTransparentObjects() const { return mConsolidateTransparent; }
    void ConsolidateTransparentObjects(bool on) { mConsolidateTransparent = on; }
    int MaxPrimitiveCount() const { return mMaxPrimitiveCount; }
    // Values of 0 or less are ignored.
    void MaxPrimitiveCount(int count)
    {
        if (count > 0)
            mMaxPrimitiveCount = count;
    }
    ListOfAgents& Agents();
    // Deletes the pipeline's agents and takes the given ones (not cloned).
    void Agents(ListOfAgents& agents);
    Devices::ADrawContext* DrawContext() const { return mDrawContext.Get(); }
    Devices::AVirtualDevice* VirtualDevice() const;

    FilterNode* MainScene() const { return mMainFilter.Get(); }
    FilterNode* NonConsolidatedScene() const { return mNonConsolidatedFilter.Get(); }
    FilterNode* RawLODScene() const { return mRawLODFilter.Get(); }
    BSPCell* MainCell() const { return mMainCell; }
    BSPCell* NonConsolidatedCell() const { return mNonConsolidatedCell; }
    BSPCell* RawLODCell() const { return mRawLODCell; }
    RenderNodeList& NoCullingScene() { return mNoCulling; }
    ConsolidationBuckets& Buckets() { return mBuckets; }
    ConsolidationLodBuckets& LodBuckets() { return mLodBuckets; }
    bool IsUpToDate() const { return mUpToDate; }
    bool RawLODPending() const { return mRawLODPending; }

    // Merges every bucket (or LOD bucket) that needs it.
    void Consolidate(bool lod);
    // Removes from the raw LOD cell every wrapper that has been realized.
    void SweepRawLODScene();

    // Generates list indices for a geometry without index buffer: pairs for
    // lines, triples for triangles, one per point.
    static void ConstructIndexBuffer(Devices::IndexBufferBuilder& ib, int firstVertex, int primitiveCount,
                                     Objects::EPrimitiveType type);
    // Appends a buffer's indices, moved by baseVertex, with strips as lists.
    static void AddIndices(Devices::IndexBufferBuilder& ib, Devices::AIndexBuffer* buffer, int baseVertex,
                           Objects::EPrimitiveType type);
    // Marks a geometry's data for paging by the device library.
    static void PageToDisk(Devices::IRenderGeom* geometry);
    // The number of 32-bit values per vertex of a format, over its streams.
    static int StrideOf(Devices::AVertexFormat* format);
    // Runs the attachment-consolidation callbacks for a new merged geometry
    // and the render items merged into it.
    static void RunAttachmentCallbacks(Devices::AVirtualDevice& device, Devices::IRenderGeom& geometry,
                                       Devices::ListOfRenderables& sources);

protected:
    ~ConsolidatedWorld() override;
    bool AddNode(ARenderNode* node) override { return AddNode(node, true); }
    // Runs the world's pipeline once over every node of the batch that it
    // would run over one by one, then files the batch in order as one-node
    // adds would.
    void AddNodes(ARenderNode* const* nodes, int count, bool* added) override;
    bool RemoveNode(ARenderNode* node) override { return RemoveNode(node, true); }

    void Initialize(Devices::AVirtualDevice* device);
    void AddRawLOD(ARenderNode* node);
    bool RemoveFromMainScene(ARenderNode* node);
    bool RemoveFromNoCullingScene(ARenderNode* node);
    bool RemoveFromConsolidationScene(ARenderNode* node);
    bool RemoveConsolidation(ARenderNode* node);
    void RemoveConsolidation(ISpatialCell* cell);
    // Merges one cell tree; true when the tree is empty and its bucket may go.
    // What one merged group hands the attachment callbacks: its geometry and
    // the render items merged into it.
    struct PendingCallback
    {
        Objects::AutoPtr<Devices::IRenderGeom> geometry;
        Devices::ListOfRenderables sources;
    };
    // With `pending`, the callbacks' calls are collected there instead of made.
    bool ConsolidateCell(BSPCell* cell, Devices::AVirtualDevice& device, ConsolidationBucket* bucket,
                         BaseBucketKey* key, std::vector<PendingCallback>* pending = nullptr);
    bool ConsolidateLODCell(BSPCell* cell, Devices::AVirtualDevice& device, ConsolidationBucket* bucket,
                            BaseBucketKey* key);

private:
    friend class ConsolidatedWorldIterator;
    friend class RawLODNode;

    bool AddNode(ARenderNode* node, bool addToMainScene);
    // Whether adding the node runs the world's pipeline over it.
    bool RunsPipeline(ARenderNode* node);
    bool RemoveNode(ARenderNode* node, bool removeFromMainScene);
    // What a traversal files in the non-consolidated cell or the LOD buckets
    // (a realized RawLODNode). Other threads of the pass may be walking those
    // cells and the bucket map, and a cell that the pass has still to walk
    // would draw the node a second time: the edit is kept, under the world's
    // lock, until ApplyDeferredEdits files it before the next pass.
    void DeferNonConsolidated(ARenderNode* node);
    void DeferLodConsolidation(CandidateItemNode* candidate);
    void ApplyDeferredEdits();
    // Called when nothing of a pass over a world that merges per LOD holds
    // its iterator's sync object any more.
    static void PassEnded(void* world);
    // Marks the world changed: the next pass settles it again.
    void Changed();
    // Brings the world to rest for the passes after an edit (see the class
    // comment); run once, under the settling's mutex.
    void SettleForPasses();
    // Splits the pending cells of a tree and builds the boxes of its cells
    // and, with `members`, of its members, which passes would otherwise
    // build, each on its own, as they reach them.
    static void SettleTree(BSPCell* cell, bool members);
    void InitializeInternalScenes();
    // The bucket of the item's key, made when none matches.
    ConsolidationBucket* FindBucket(bool lod, ARenderNode* node, Devices::IRenderItem* item);
    // Whether a node may be merged at all (flags, children, style graph).
    bool Qualifies(ARenderNode* node);
    void ConsolidateBuckets(ConsolidationBuckets& map, bool lod);
    bool HandleDeletedItems(BSPCell* cell);
    ConsolidationNode* ConstructConsolidationNode(ConsolidationBucket* bucket, BaseBucketKey* key);
    Devices::IRenderGeom* ConstructMesh(Devices::IndexBufferBuilder& ib, Devices::VertexBufferBuilder& vb,
                                        Objects::EPrimitiveType type, Devices::AVirtualDevice* device,
                                        bool pageToDisk);
    Devices::IRenderGeom* GenerateLODMesh(BSPCell* cell, int first, int last, Devices::AVirtualDevice* device,
                                          Devices::IRenderGeom* full);
    void AddOldConsolidation(ConsolidationNode* node, Devices::IRenderGeom* geometry,
                             Devices::IndexBufferBuilder& ib, Devices::VertexBufferBuilder& vb);
    // The geometry a member contributes: a candidate's item geometry, or a
    // merged node's best mesh; null for a full merged node.
    static Devices::IRenderGeom* MemberGeometry(ARenderNode* member);
    static void ReplaceMembers(BSPCell* cell, const ListOfNodes& members);

    BSPCell* mMainCell = nullptr;
    BSPCell* mNonConsolidatedCell = nullptr;
    BSPCell* mRawLODCell = nullptr;
    Objects::AutoPtr<FilterNode> mMainFilter;
    Objects::AutoPtr<FilterNode> mNonConsolidatedFilter;
    Objects::AutoPtr<FilterNode> mRawLODFilter;
    BaseBucketKey* mPrototypeKey = nullptr;
    RenderNodeList mNoCulling;
    int mNoCullingCount = 0;
    ConsolidationBuckets mBuckets;
    ConsolidationLodBuckets mLodBuckets;
    APipeline mPipeline;
    Objects::AutoPtr<Devices::ADrawContext> mDrawContext;
    Objects::AutoPtr<SingleNodeWorld> mSingleNodeWorld;
    bool mUpToDate = false;
    bool mRawLODPending = false;
    bool mUseLOD = true;
    bool mConsolidateLODs = false;
    bool mConsolidateTransparent = false;
    bool mNoCullingChange = false;
    // The node last sent to the non-consolidated cell (not held).
    ARenderNode* mLastNonConsolidated = nullptr;
    // While a batch runs through the pipeline: its nodes, sorted by address
    // once the agents send the first node to the non-consolidated cell (most
    // batches send none), and which of them they sent (filed afterwards, in
    // the batch's order).
    // The keys of the buckets the batch found last, and those buckets: a
    // key of the same fields finds its bucket without hashing (the effect
    // instance's hash walks its parameter values).
    struct BatchFiling
    {
        std::vector<ARenderNode*> nodes;
        std::vector<char> sent;
        bool sorted = false;
        static constexpr int kRecent = 8;
        BaseBucketKey* recentKeys[kRecent] = {};
        ConsolidationBucket* recentBuckets[kRecent] = {};
        int recentNext = 0;
    };
    BatchFiling* mBatch = nullptr;
    int mMaxPrimitiveCount = 0x7FFFFFFF;
    // What traversals filed (see DeferNonConsolidated), guarded by
    // mDeferredLock; LOD candidates hold their nodes.
    Objects::Threads::Mutex mDeferredLock;
    ListOfNodes mDeferredNonConsolidated;
    ListOfNodes mDeferredLodCandidates;
    // Passes over the world while it merges per LOD that have started and
    // not ended, guarded by mDeferredLock.
    int mPassesRunning = 0;
    // Edits mark the world changed; the first pass after them settles it.
    // The main scene, which only passes of filters 0 and 3 walk, is split
    // by the first of those, apart from the rest.
    CellSettling mSettling;
    CellSettling mMainSettling;

    VYX_NET_OBJECT_COUNT(ConsolidatedWorld);
};
} // namespace Graphics
} // namespace Vyx
