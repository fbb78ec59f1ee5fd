#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class LODConsolidatedWorld;

// The first agent of a LOD consolidation node's merge pipeline: hands the
// members that cannot be merged to their bin as unmerged items (once), skips
// members already merged at the run's LOD, and passes the current occurrence
// node on to the later agents.
class VYX_GRAPHICS_API PreConsolidationAgent : public AAgent
{
public:
    PreConsolidationAgent() = default;

    VYX_CLASS_IDENTITY(PreConsolidationAgent, u"LODConsolidation.PreConsolidationAgent", IBaseInterface)
    VYX_CLONE_NEW(PreConsolidationAgent)

    LODConsolidatedWorld* World() const { return mWorld; }
    void World(LODConsolidatedWorld* world) { mWorld = world; }
    int LOD() const { return mLOD; }
    void LOD(int lod) { mLOD = lod; }
    // Whether members that have LODs of their own are merged by this run.
    bool ConsolidateNodesWithLODs() const { return mConsolidateNodesWithLODs; }
    void ConsolidateNodesWithLODs(bool on) { mConsolidateNodesWithLODs = on; }

    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return false; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

    // Whether a member cannot be merged: flags 0x9, a text node with a style
    // graph, or an occurrence node of such a source.
    static bool IsUnmergeable(ARenderNode* node);

protected:
    ~PreConsolidationAgent() override = default;

private:
    LODConsolidatedWorld* mWorld = nullptr;
    int mLOD = 0;
    bool mConsolidateNodesWithLODs = true;
};
} // namespace Graphics
} // namespace Vyx
