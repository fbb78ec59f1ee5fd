#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class LODConsolidatedWorld;

// The filing agent of a LOD consolidation node's merge pipeline: puts every
// render item of the visited member (or of the occurrence node above it)
// into the bin of its bucket key for the run's LOD, and records the bins and
// the LODs done in the member's consolidation mapping.
class VYX_GRAPHICS_API LODConsolidationAgent : public AAgent
{
public:
    LODConsolidationAgent() = default;

    VYX_CLASS_IDENTITY(LODConsolidationAgent, u"LODConsolidation.LODConsoildationAgent", IBaseInterface)
    VYX_CLONE_NEW(LODConsolidationAgent)

    LODConsolidatedWorld* World() const { return mWorld; }
    void World(LODConsolidatedWorld* world) { mWorld = world; }
    int LOD() const { return mLOD; }
    void LOD(int lod) { mLOD = lod; }

    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return false; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

protected:
    ~LODConsolidationAgent() override = default;

private:
    LODConsolidatedWorld* mWorld = nullptr;
    int mLOD = 0;
};
} // namespace Graphics
} // namespace Vyx
