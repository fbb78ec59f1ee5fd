#pragma once

#include "consolidation/bins/OccurrenceItemBins.h"
#include "core/bsp/BSPCell.h"
#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/threads/SpinMutex.h"

#include <atomic>
#include <mutex>

namespace Vyx
{
namespace Graphics
{
class AAgent;
class AOccurrenceItemBin;
class APipeline;
class LODConsolidatedWorld;
class LODConsolidationCell;

// The node that stands for a LOD consolidation cell's members in a
// traversal. It keeps one set of bins per geometry LOD (0..15) and one of
// LOD-independent ("common") bins, and a two-bit state per LOD, so that each
// level is merged once and again only when members arrive. Realized at a
// LOD, it answers an iterator over the merged geometry of that level, or
// over the cell's members one by one while a merge is pending, delayed,
// running in the background or finished in the very frame.
class VYX_GRAPHICS_API LODConsolidationNode : public ARenderNode,
                                              public Objects::NetObjectCountImpl<LODConsolidationNode>
{
    VYX_NET_OBJECT_COUNT(LODConsolidationNode);

public:
    enum ELODState : int
    {
        eNotConsolidated = 0,
        eCommonConsolidated = 1, // for use at or beyond MaxConsolidationLOD
        eConsolidated = 2,       // common and level bins
        eNothingToConsolidate = 3,
    };
    static constexpr int kLODCount = 16;

    explicit LODConsolidationNode(LODConsolidationCell* cell);
    LODConsolidationNode(const LODConsolidationNode&) = delete;
    LODConsolidationNode& operator=(const LODConsolidationNode&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& state,
                     Objects::IWorldIterator** out) override;
    int VertexCountOfLOD(int) override { return 0; }
    // The node draws in world space: what it hands out carries its own.
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;

    virtual void AddNode(ARenderNode* node);
    virtual void RemoveNode(ARenderNode* node);
    virtual void ComposeConsolidationAgents(TraversalState& state, APipeline& pipeline);
    virtual int CellMemberStart();
    virtual int CellMemberCount();

    int LODState(int g);
    void SetLODState(int g, int value);
    bool ProcessingLOD(int g);
    void SetProcessing(int g);
    void ClearProcessing(int g);
    // Empties every set of bins and the pending members; every level is
    // merged again when next drawn.
    void ClearConsolidation();

    // The bin of the item's key at the LOD (the common bins for a node
    // without LODs or without item), made when none matches; null for a
    // LOD outside 0..15.
    AOccurrenceItemBin* FindBin(int lod, TraversalState* state, ARenderNode* node,
                                Devices::IRenderItem* item);
    // One merge: runs the consolidation pipeline over `count` nodes of the
    // list from `first`, then merges the common bins and, with withLODBins,
    // the bins of the state's geometry LOD.
    void RealizeNodesForConsolidation(Devices::ADrawContext& dc, TraversalState* state,
                                      UnorderedListOfNodes* nodes, int first, int count, bool withLODBins);

    OccurrenceItemBins& LODBins(int g) { return mLODBins[g]; }
    OccurrenceItemBins& CommonBins() { return mCommonBins; }
    bool MultiDraw() const { return mMultiDraw; }
    bool HasInstancingBins() const { return mHasInstancingBins; }
    LODConsolidationCell* Cell() const { return mCell; }
    LODConsolidatedWorld* World() const { return mWorld; }
    const UnorderedListOfNodes& PendingNodes() const { return mPendingNodes; }
    int LastConsolidationFrame() const { return mLastConsolidationFrame; }

    // A background merge of this node started and ended; edits of the
    // node's bins wait for it.
    void TaskStarted() { mRunningTasks.fetch_add(1, std::memory_order_acq_rel); }
    void TaskEnded() { mRunningTasks.fetch_sub(1, std::memory_order_acq_rel); }
    void WaitForTask();

protected:
    ~LODConsolidationNode() override;
    // Whether the consolidation pipeline keeps an agent of the world's
    // realize list (the text node leaves out the LOD agent).
    virtual bool KeepsRealizeAgent(AAgent* agent);
    Objects::IWorldIterator* MemberIterator();

    unsigned int mLODStates = 0;
    unsigned int mProcessingLODs = 0;
    OccurrenceItemBins mLODBins[kLODCount];
    OccurrenceItemBins mCommonBins;
    bool mMultiDraw = false;
    LODConsolidationCell* mCell;
    // The cell's world, kept so that a background merge never reads the
    // cell, which a split may fold away while the merge runs.
    LODConsolidatedWorld* mWorld;
    UnorderedListOfNodes mPendingNodes;
    Objects::Threads::SpinMutex mLock;
    // One merge at a time writes the node's bins.
    std::mutex mRunLock;
    int mLastConsolidationFrame = 0;
    bool mHasInstancingBins = false;
    int mLastLOD = 0;
    std::atomic<int> mRunningTasks{0};
};
} // namespace Graphics
} // namespace Vyx
