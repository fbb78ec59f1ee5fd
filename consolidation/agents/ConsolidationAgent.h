#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class ConsolidatedWorld;

// The last agent of a consolidated world's private pipeline: once a node is
// realized, files each of its render items as a candidate in the bucket of
// its key, or the whole node as non-consolidated when any item cannot be
// merged.
class VYX_GRAPHICS_API ConsolidationAgent : public AAgent
{
public:
    ConsolidationAgent() = default;

    VYX_CLASS_IDENTITY(ConsolidationAgent, u"ConsolidationAgent", IBaseInterface)
    VYX_CLONE_NEW(ConsolidationAgent)

    void World(ConsolidatedWorld* world) { mWorld = world; }
    ConsolidatedWorld* World() const { return mWorld; }

    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return false; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

protected:
    ~ConsolidationAgent() override = default;
    bool CanBeConsolidated(Devices::IRenderItem* item, Devices::ADrawContext& dc);

private:
    ConsolidatedWorld* mWorld = nullptr;
};
} // namespace Graphics
} // namespace Vyx
