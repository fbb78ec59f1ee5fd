#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class LODConsolidatedWorld;
class Occurrence;

// The agent of a LOD-consolidated world's removal pipeline: walking a
// leaving node's subtree, it has the occurrence notifiers of its world whose
// path matches the state's remove their occurrence nodes, and completes the
// matching group notifiers. Notifiers of other worlds and paths stay.
class VYX_GRAPHICS_API OccurrenceRemovalAgent : public AAgent
{
public:
    OccurrenceRemovalAgent() = default;
    OccurrenceRemovalAgent(const OccurrenceRemovalAgent& other) : AAgent(other), mWorld(other.mWorld) {}
    OccurrenceRemovalAgent& operator=(const OccurrenceRemovalAgent& other)
    {
        AAgent::operator=(other);
        mWorld = other.mWorld;
        return *this;
    }

    VYX_CLASS_IDENTITY(OccurrenceRemovalAgent, u"LODConsolidation.OccurrenceRemovalAgent", IBaseInterface)
    VYX_CLONE_NEW(OccurrenceRemovalAgent)

    LODConsolidatedWorld* World() const { return mWorld; }
    void World(LODConsolidatedWorld* world) { mWorld = world; }

    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return false; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

    // Whether the notifier's path holds the state's path: level by level
    // from the innermost, the same render nodes; the notifier's may be
    // longer.
    static bool PathsMatch(Occurrence* state, Occurrence* notifier);

protected:
    ~OccurrenceRemovalAgent() override = default;

private:
    LODConsolidatedWorld* mWorld = nullptr;
};
} // namespace Graphics
} // namespace Vyx
