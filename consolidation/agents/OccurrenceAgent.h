#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class LODConsolidatedWorld;

// The last agent of a LOD-consolidated world's occurrence pipeline: while a
// subtree is filed it hangs a group notifier on every group, files a
// top-level leaf into the root cell itself, and makes one occurrence node
// per leaf seen under a group (with a notifier naming it), which goes to the
// root cell or, for a dynamic source node, to the world's dynamic
// occurrences.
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

    VYX_CLASS_IDENTITY(OccurrenceAgent, u"LODConsolidation.OccurrenceAgent", IBaseInterface)
    // A clone is unbound.
    VYX_CLONE_NEW(OccurrenceAgent)

    LODConsolidatedWorld* World() const { return mWorld; }
    void World(LODConsolidatedWorld* world) { mWorld = world; }

    // What a visit does with a leaf met without an occurrence path while it
    // is filed (a node added to the world itself): hangs the notifier that
    // withdraws it on change, then files it in the root cell.
    static void FileTopLevelLeaf(LODConsolidatedWorld& world, ARenderNode* node);

    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return false; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

protected:
    ~OccurrenceAgent() override = default;

private:
    LODConsolidatedWorld* mWorld = nullptr;
};
} // namespace Graphics
} // namespace Vyx
