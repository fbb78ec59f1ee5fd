#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
class LODInstancingWorld;

// The removal agent of a LOD instancing world: the world's notifiers on a
// visited leaf whose source is the world of the group the leaf is seen under
// withdraw their occurrences.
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

    VYX_CLASS_IDENTITY(OccurrenceRemovalAgent, u"Instancing.OccurrenceRemovalAgent", IBaseInterface)
    // A clone is unbound.
    VYX_CLONE_NEW(OccurrenceRemovalAgent)

    LODInstancingWorld* World() const { return mWorld; }
    void World(LODInstancingWorld* world) { mWorld = world; }

    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

protected:
    ~OccurrenceRemovalAgent() override = default;

private:
    LODInstancingWorld* mWorld = nullptr;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
