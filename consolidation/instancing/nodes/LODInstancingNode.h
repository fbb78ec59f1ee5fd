#pragma once

#include "consolidation/bins/AOccurrenceItemBin.h"
#include "core/bsp/BSPCell.h"
#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "foundation/PooledAllocation.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/threads/SpinMutex.h"

#include <atomic>

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
class LODInstancingCell;
class LODInstancingWorld;
class OccurrenceNode;

// The bins of one LOD of a LOD instancing node, in the order they were made;
// one reference each.
using LODInstancingBins =
    Objects::_ArrayList<AOccurrenceItemBin*, Objects::RefCountedLifetime<AOccurrenceItemBin*>>;

// The node that stands for a LOD instancing cell's occurrences in a
// traversal. Realized at a geometry LOD, it files the occurrences not yet
// filed at that LOD into instancing bins (one set per LOD 0..15), has the
// bins build their instances and answers an iterator over them. Occurrences
// added after a LOD was realized wait in that LOD's own pending list, so
// every realized LOD receives them when it is next drawn. While the node is
// being realized, or its bins are being walked by another traversal, a
// traversal that would realize it draws the cell's members one by one.
class VYX_GRAPHICS_API LODInstancingNode : public ARenderNode,
                                           public Objects::NetObjectCountImpl<LODInstancingNode>
{
    VYX_POOLED_ALLOCATION(LODInstancingNode, 32)
    VYX_NET_OBJECT_COUNT(LODInstancingNode);

public:
    static constexpr int kLODCount = 16;

    explicit LODInstancingNode(LODInstancingCell* cell);
    LODInstancingNode(const LODInstancingNode&) = delete;
    LODInstancingNode& operator=(const LODInstancingNode&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    bool IsCell() override { return false; }
    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter) override { return nullptr; }
    using ARenderNode::GetIterator;
    bool HasChildren() override { return false; }
    bool IsOriginal() override { return false; }
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext&, const Devices::SelectionContext&,
                                             TraversalState&, Devices::IIntersectionList*) override;
    void WorldMatrix(const mat4<double>&, Objects::ALocaleStrategy*) override {}
    void WorldMatrix(Objects::SharedMatrix*, bool) override {}
    // The node draws in world space: what it hands out carries its own.
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;
    const Objects::SBox3* LODBox() override { return nullptr; }
    ILODMapSchema* LODMapSchema() override { return nullptr; }
    int VertexCountOfLOD(int) override { return 0; }
    // The bins of the state's geometry LOD, realized first when members wait
    // for it; the members one by one with an override effect, for a LOD
    // outside 0..15 and while another traversal realizes or walks the node.
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& state,
                     Objects::IWorldIterator** out) override;

    // Queues the occurrence for every LOD realized so far (the others file
    // all members when they are first drawn).
    void AddNode(OccurrenceNode* occurrence);
    // Drops the occurrence from the pending lists and, when this node's cell
    // holds it, withdraws it from every bin that holds its items.
    void RemoveNode(OccurrenceNode* occurrence);
    // Files the occurrences into the bins of the state's geometry LOD and
    // has those bins build their instances.
    void RealizeNodesForInstancing(Devices::ADrawContext& dc, TraversalState& state,
                                   UnorderedListOfNodes& nodes);

    bool HasLOD(int lod);
    bool ProcessingLOD(int lod);
    // The realized LOD nearest to lod (the finer one on a tie), or -1.
    int ClosestLOD(int lod);
    // Every LOD back to absent: the bins released, the pending lists emptied
    // and the member occurrences' bin lists cleared.
    void ClearInstancing() { ClearAllLODs(); }

    LODInstancingBins& Bins(int lod) { return mBins[ValidLOD(lod) ? lod : 0]; }
    // The occurrences of the LOD that no bin could take: they are drawn on
    // their own after the bins.
    const UnorderedListOfNodes& UnfiledNodes(int lod) const { return mUnfiled[ValidLOD(lod) ? lod : 0]; }
    const UnorderedListOfNodes& PendingNodes(int lod) const { return mPendingNodes[ValidLOD(lod) ? lod : 0]; }
    LODInstancingCell* Cell() const { return mCell; }
    LODInstancingWorld* World() const { return mWorld; }
    // The cell lets the node go (it is being destroyed).
    void DetachCell();

    static bool ValidLOD(int lod)
    {
        return static_cast<unsigned int>(lod) < static_cast<unsigned int>(kLODCount);
    }

protected:
    ~LODInstancingNode() override;

    void SetLOD(int lod) { mLODMask |= 1u << (lod & 31); }
    void ClearLOD(int lod) { mLODMask &= ~(1u << (lod & 31)); }
    void SetProcessing(int lod) { mProcessingMask |= 1u << (lod & 31); }
    void ClearProcessing(int lod) { mProcessingMask &= ~(1u << (lod & 31)); }
    void ClearAllLODs();
    // The bin of the item's key at the LOD, made when none matches; null when
    // no key or bin can be made.
    AOccurrenceItemBin* FindBin(int lod, ARenderNode* node, Devices::IRenderItem* item);
    // A new empty bin for the LOD.
    virtual AOccurrenceItemBin* NewBin(int lod);

private:
    friend class LODInstancingBinIterator;
    void ReleaseReader();

    unsigned int mLODMask = 0;
    unsigned int mProcessingMask = 0;
    LODInstancingBins mBins[kLODCount];
    LODInstancingCell* mCell;
    LODInstancingWorld* mWorld;
    UnorderedListOfNodes mPendingNodes[kLODCount];
    UnorderedListOfNodes mUnfiled[kLODCount];
    Objects::Threads::SpinMutex mLock;
    std::atomic<int> mChangeCounter{-1};
    // Guarded by mLock: a realization in progress, and the bin iterators
    // walking the bins.
    bool mRealizing = false;
    int mReaders = 0;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
