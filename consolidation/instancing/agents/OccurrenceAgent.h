#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;

namespace Instancing
{
class LODInstancingWorld;

// The creation agent of a LOD instancing world: every original leaf that
// shares its vertex buffers, has no style graph and is not a never-culled
// node becomes one occurrence node of the world, with a notifier on the leaf
// that withdraws it. An occurrence already filed for the same path is not
// made again.
class VYX_GRAPHICS_API OccurrenceAgent : public AAgent
{
public:
    OccurrenceAgent() = default;
    OccurrenceAgent(const OccurrenceAgent& other) : AAgent(other), mWorld(other.mWorld) {}
    OccurrenceAgent& operator=(const OccurrenceAgent& other)
    {
        AAgent::operator=(other);
        mWorld = other.mWorld;
        return *this;
    }

    VYX_CLASS_IDENTITY(OccurrenceAgent, u"Instancing.OccurrenceAgent", IBaseInterface)
    // A clone is unbound.
    VYX_CLONE_NEW(OccurrenceAgent)

    LODInstancingWorld* World() const { return mWorld; }
    void World(LODInstancingWorld* world) { mWorld = world; }

    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

protected:
    ~OccurrenceAgent() override = default;
    // Nodes drawn through a style graph are left out of instancing.
    virtual bool IsNodeSuitableForInstancingDraw(ARenderNode* node);

private:
    LODInstancingWorld* mWorld = nullptr;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
