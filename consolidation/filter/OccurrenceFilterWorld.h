#pragma once

#include "consolidation/occurrences/AOccurrenceWorld.h"
#include "core/bsp/CellSettling.h"
#include "core/nodes/FilterNode.h"
#include "core/nodes/RenderNodeList.h"
#include "core/worlds/SingleNodeWorld.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/drawing/DrawContext.h"

namespace Vyx
{
namespace Graphics
{
class ARenderList;
class BSPCell;
class ListOfAgents;

namespace Occurrences
{
// A world of a host's ordinary render nodes that feeds one or more
// occurrence worlds: every node added or changed is run, alone, through a
// creation pipeline whose agents file its occurrences into each fed world;
// a node that leaves takes them out again through the notifiers hung on it.
// Scene filter 0 shows the source nodes (one by one), any other filter the
// fed worlds, each behind a group node.
//
// The caller serializes edits of one filter world: the pipelines share one
// draw context and one single-node world.
class VYX_GRAPHICS_API OccurrenceFilterWorld : public AWorld,
                                               public Objects::NetObjectCountImpl<OccurrenceFilterWorld>
{
    VYX_NET_OBJECT_COUNT(OccurrenceFilterWorld);

public:
    // No fed worlds and nothing built; UpdateWorldList makes it usable.
    OccurrenceFilterWorld();
    explicit OccurrenceFilterWorld(ListOfOccurrenceWorld& worlds);
    // The pipelines own their agents and the notifiers on the source nodes
    // name this world: a copy could share neither.
    OccurrenceFilterWorld(const OccurrenceFilterWorld&) = delete;
    OccurrenceFilterWorld& operator=(const OccurrenceFilterWorld&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int CurObjectCount() override { return NetObjectCount(); }

    // Feeds the worlds of the list from now on. The source nodes stay: their
    // occurrences leave the worlds fed before and are made anew in the
    // worlds of the list.
    void UpdateWorldList(ListOfOccurrenceWorld& worlds);
    const ListOfOccurrenceWorld& GetWorldList() const { return mWorlds; }
    // Replaces the creation pipeline's agents (deleting those it had) with
    // the agents of the list, in order; the pipeline owns them from now on
    // and the list is left empty.
    void OccurrrenceAgents(ListOfAgents& agents);
    // Runs the removal pipeline over the node.
    void FlushCaches(ARenderNode* node);

    int Count() override;
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using AWorld::GetIterator;
    void NodeAboutToChange(Objects::ISpatialNode* node, unsigned int flags) override;
    void NodeChanged(Objects::ISpatialNode* node, unsigned int flags) override;
    void Clear() override;
    // The box of the source nodes in the root cell, cached until the next
    // structural change or another argument.
    Objects::SBox3 WorldBox(double parameter);
    using AWorld::WorldBox;

    BSPCell* RootCell() const { return mRootCell; }
    const RenderNodeList& DynamicNodes() const { return mDynamic; }

protected:
    ~OccurrenceFilterWorld() override;
    bool AddNode(ARenderNode* node) override { return AddNode(node, true); }
    bool RemoveNode(ARenderNode* node) override;
    bool AddNode(ARenderNode* node, bool toCell);
    void Initialize();
    void ConstructOccurrenceNode(ARenderNode* node);

private:
    void RunPipeline(APipeline& pipeline, ARenderNode* node);
    // Every source node: the root cell's members, then the dynamic ones.
    void SourceNodes(ListOfNodes& out);
    // Takes the occurrences of every source node out of the fed worlds and
    // marks complete the notifiers on the source subtrees that answer to
    // this world or a fed one, so that none outlives what it points to.
    // keepOwn keeps the notifiers the world hung on its nodes when they were
    // added (the nodes stay in the world).
    void WithdrawSources(bool keepOwn);
    bool RemoveFromDynamic(ARenderNode* node);

    APipeline mCreationPipeline;
    APipeline mRemovalPipeline;
    Objects::AutoPtr<Devices::ADrawContext> mDrawContext;
    Objects::AutoPtr<SingleNodeWorld> mSingleNodeWorld;
    bool mWasDynamic = false;
    // Whether NodeAboutToChange took the node out of the root cell, holding
    // a reference for NodeChanged to put it back and release.
    bool mRemovedForChange = false;
    ListOfOccurrenceWorld mWorlds;
    Objects::AutoPtr<ARenderList> mWorldView;
    BSPCell* mRootCell = nullptr;
    // Changed by edits of the root cell: the next pass over the sources
    // splits its pending cells first.
    CellSettling mSettling;
    Objects::AutoPtr<FilterNode> mFilterNode;
    RenderNodeList mDynamic;
    double mBoxParameter = 0.0;
    unsigned int mBoxRevision = 0;
    bool mBoxValid = false;
    Objects::SBox3 mBox;
};
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
