#pragma once

#include "consolidation/bins/LODConsolidationOption.h"
#include "consolidation/occurrences/AOccurrenceWorld.h"
#include "core/bsp/CellSettling.h"
#include "core/nodes/FilterNode.h"
#include "core/nodes/LODgraphStatistics.h"
#include "core/nodes/RenderNodeList.h"
#include "core/worlds/SingleNodeWorld.h"
#include "foundation/Export.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/strings/KString.h"

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace Vyx
{
namespace Devices
{
class IConsolidateableGeom;
class IndexBufferBuilder;
class IRenderGeom;
class VertexBufferBuilder;
} // namespace Devices

namespace Graphics
{
class BSPCell;
class ConsolidationTask;
class LODConsolidationCell;
struct ConsolidationSource;

// The world for scenes of very many small render items. Every node added is
// run through a small pipeline that makes one occurrence per geometry leaf
// under it (per path through shared groups) and files them into a tree of
// LOD consolidation cells, whose consolidation nodes merge the items of each
// level of detail when the cell is drawn (in the frame or in the
// background). Nodes that are never culled (item flags 0xC300) stay in a
// plain list and are drawn as they are; the static nodes are also kept as
// they are in a BSP cell of their own, which scene filters 0 and 3 show.
class VYX_GRAPHICS_API LODConsolidatedWorld : public Occurrences::AOccurrenceWorld,
                                              public Objects::NetObjectCountImpl<LODConsolidatedWorld>
{
    VYX_NET_OBJECT_COUNT(LODConsolidatedWorld);

public:
    LODConsolidatedWorld();
    // The world owns the grouping key from now on.
    explicit LODConsolidatedWorld(BaseBucketKey* key);
    // A world owns its cells, pipelines, agents, draw context and key;
    // sharing them between two worlds would delete them twice.
    LODConsolidatedWorld(const LODConsolidatedWorld&) = delete;
    LODConsolidatedWorld& operator=(const LODConsolidatedWorld&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int CurObjectCount() override { return NetObjectCount(); }

    int Count() override;
    // 0: the static scene; 1 and 2: the consolidated scene and the dynamic
    // occurrences; 3: all three. The dynamic scene comes last for every
    // filter; any other filter is reported and shows only it.
    // Several passes may iterate the world at once, on any threads, between
    // edits: the first pass after an edit splits and folds every cell and
    // closes the holes of the dynamic lists, while passes starting with it
    // wait; no pass changes a cell after that, until the next edit.
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using AWorld::GetIterator;
    void NodeAboutToChange(Objects::ISpatialNode* node, unsigned int flags) override;
    void NodeChanged(Objects::ISpatialNode* node, unsigned int flags) override;
    void Clear() override;
    bool IsConsolidated() override { return true; }

    AAgent* AcquireOccurrenceCreationAgent() override;
    AAgent* AcquireOccurrenceRemovalAgent() override;
    void AddOccurrenceNode(Occurrences::AOccurrenceNode* node) override;

    // Appends one source geometry to the builders: its indices (generated
    // when it has none) and, when the vertex format fits, its vertices
    // moved by the matrix; indices and vertices go in together or not at
    // all. The answer is whether the geometry was appended.
    virtual bool AddToConsolidationMesh(Devices::IConsolidateableGeom* geometry, TraversalState* state,
                                        Objects::ADevMatrix* matrix, Devices::IndexBufferBuilder& ib,
                                        Devices::VertexBufferBuilder& vb, bool page);
    virtual bool AddToConsolidationMesh(ConsolidationSource& source, Devices::IConsolidateableGeom* geometry,
                                        Objects::ADevMatrix* matrix, Devices::IndexBufferBuilder& ib,
                                        Devices::VertexBufferBuilder& vb, bool page);

    LODConsolidationOption* ConsolidationOption() { return &mOptions; }
    BaseBucketKey* CustomKey() const { return mKey; }

    ListOfAgents& Agents();
    // Releases the occurrence pipeline's agents and takes those of the list
    // over (binding every occurrence agent to this world); the list is left
    // empty.
    void Agents(ListOfAgents& list);
    ListOfAgents& RealizeAgents() { return mRealizeAgents; }
    // Deletes the realize agents and takes clones of those of the list.
    void RealizeAgents(ListOfAgents& list);

    // Taken only while the world is empty.
    bool ConsolidateTransparentObjects() const { return mConsolidateTransparentObjects; }
    void ConsolidateTransparentObjects(bool on);
    bool HandleImpostorsSpecially() const { return mHandleImpostorsSpecially; }
    void HandleImpostorsSpecially(bool on);
    bool SupportLargestPixelSize() const { return mSupportLargestPixelSize; }
    void SupportLargestPixelSize(bool on) { mSupportLargestPixelSize = on; }

    uint64_t SizeofConsolidatedItems(Devices::EMemoryScope scope);
    // Writes the consolidated view as a Graphviz digraph to the named file.
    void DumpGraph(const Objects::KString& name);

    static void ConstructIndexBuffer(Devices::IndexBufferBuilder& ib, int baseVertex, int primitiveCount,
                                     Objects::EPrimitiveType type);
    static void PageToDisk(Devices::IRenderGeom* geometry);

    LODConsolidationCell* RootCell() const { return mRootCell; }
    BSPCell* StaticCell() const { return mStaticCell; }
    // The members held by all LOD consolidation cells.
    int CellMemberCount() const { return mCellMemberCount.load(std::memory_order_relaxed); }
    // A member came or went: the cells are settled again before the next
    // pass.
    void AddCellMemberCount(int delta)
    {
        mCellMemberCount.fetch_add(delta, std::memory_order_relaxed);
        mSettling.Changed();
    }
    // Whether the cells and lists are settled: until the next edit, cells
    // neither split nor fold when iterated.
    bool CellsSettled() const { return mSettling.Settled(); }
    // For what changes the scenes outside the world's own edits (a notifier
    // taking a dynamic occurrence out): the next pass settles them again.
    void ScenesChanged() { mSettling.Changed(); }
    LODgraphStatistics& DumpStatistics() { return mDumpStatistics; }
    // The record and edge texts of a running DumpGraph (null otherwise).
    char* DumpNodeText() const { return mDumpNodeText; }
    char* DumpEdgeText() const { return mDumpEdgeText; }

    // Background consolidation runs here; edits and the destructor wait for
    // every task first.
    void TaskStarted() { mRunningTasks.fetch_add(1, std::memory_order_acq_rel); }
    void TaskEnded() { mRunningTasks.fetch_sub(1, std::memory_order_acq_rel); }
    void WaitForBackgroundTasks();
    // Runs the task on the world's own arena, where the scheduler gives it a
    // thread even when the pass that spawned it has none to spare; the task
    // deletes itself when done. Safe from any number of traversal threads.
    void Spawn(ConsolidationTask* task);

    FilterNode* StaticScene() const { return mStaticScene.Get(); }
    FilterNode* ConsolidatedScene() const { return mConsolidatedScene.Get(); }
    RenderNodeList& DynamicScene() { return mDynamicScene; }
    RenderNodeList& DynamicOccurrenceScene() { return mDynamicOccurrenceScene; }

    // Runs the removal pipeline over the node: its notifiers for this world
    // come off and its occurrences leave the cells.
    void FlushCaches(ARenderNode* node);
    void AddToConsolidation(ARenderNode* node);

protected:
    // The task group's own destructor may throw; it never does here, since
    // the destructor waits for the group first.
    ~LODConsolidatedWorld() noexcept override;
    bool AddNode(ARenderNode* node) override { return AddNode(node, true, true); }
    // Files the batch's static nodes in the static cell, in order, then runs
    // the occurrence pipeline once over them.
    void AddNodes(ARenderNode* const* nodes, int count, bool* added) override;
    bool RemoveNode(ARenderNode* node) override;
    void Initialize();
    void ClearNotifiers();

private:
    void InitializeInternalScenes();
    // Waits for the background merges and marks the scenes to be settled
    // again: what every edit does first.
    void BeginEdit();
    // Splits and folds the cells of both trees and closes the holes of the
    // dynamic lists (through mSettling, once per edit).
    void SettleScenes();
    bool AddNode(ARenderNode* node, bool toCell, bool runOccurrences);
    void RunPipeline(APipeline& pipeline, ARenderNode* node);
    // Whether the occurrence pipeline is the one the world makes, with the
    // nodes' default hooks: its agents then file a plain geometry node by
    // itself exactly as FileOccurrences files it without a pass.
    bool FilesPlainNodesDirectly();
    // Files the nodes' occurrences, in order: plain geometry nodes directly
    // when the pipeline allows it, runs of the others through one pass each.
    void FileOccurrences(ARenderNode* const* nodes, int count);
    bool RemoveFromDynamicScene(ARenderNode* node);
    // Has this world's notifiers on the node take its occurrences out.
    void WithdrawOccurrences(ARenderNode* node);

    BaseBucketKey* mKey = nullptr;
    BSPCell* mStaticCell = nullptr;
    Objects::AutoPtr<FilterNode> mStaticScene;
    int mStaticCount = 0;
    RenderNodeList mDynamicScene;
    RenderNodeList mDynamicOccurrenceScene;
    LODConsolidationCell* mRootCell = nullptr;
    Objects::AutoPtr<FilterNode> mConsolidatedScene;
    APipeline mOccurrencePipeline;
    APipeline mRemovalPipeline;
    ListOfAgents mRealizeAgents;
    Objects::AutoPtr<Devices::ADrawContext> mDrawContext;
    Objects::AutoPtr<SingleNodeWorld> mSingleNodeWorld;
    std::atomic<int> mCellMemberCount{0};
    bool mWasDynamic = false;
    // Whether NodeAboutToChange took a reference for the following
    // NodeChanged to release.
    bool mHeldForChange = false;
    bool mConsolidateTransparentObjects = false;
    bool mHandleImpostorsSpecially = false;
    bool mSupportLargestPixelSize = false;
    LODConsolidationOption mOptions;
    char* mDumpNodeText = nullptr;
    char* mDumpEdgeText = nullptr;
    char* mDumpLabelText = nullptr;
    LODgraphStatistics mDumpStatistics;
    // Made with the world, so that every spawn reaches the same group; the
    // arena is set up by the first spawn.
    tbb::task_arena mBackgroundArena;
    tbb::task_group mBackgroundTasks;
    std::atomic<int> mRunningTasks{0};
    CellSettling mSettling;
};
} // namespace Graphics
} // namespace Vyx
