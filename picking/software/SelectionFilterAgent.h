#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class RegionCullingAgent;

// First agent of the selection pipelines: drops nodes excluded from
// selection and nodes whose attributes leave them unselectable. In an
// LOD-consolidated world the pass iterates with scene filter 2, else 0.
class VYX_GRAPHICS_API SelectionFilterAgent : public AAgent
{
public:
    SelectionFilterAgent() = default;
    SelectionFilterAgent(const SelectionFilterAgent&) : AAgent() {}

    VYX_CLASS_IDENTITY(SelectionFilterAgent, u"SelectionFilterAgent", AAgent)
    VYX_CLONE_NEW(SelectionFilterAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

    // The region culling agent that follows this one with only the
    // realize-box agent between them (null when the pipeline is another):
    // the nodes it prunes on their kept boxes are pruned before their states
    // are prepared, unseen by all three. Set by the selection stage for each
    // query and taken back after it.
    void EarlyCulling(RegionCullingAgent* culling) { mCulling = culling; }
    bool PrunesEarly() const override;
    bool PrunesUnprepared(Devices::ADrawContext& dc, TraversalState* parent, Objects::ISpatialNode* node,
                          ARenderNode* renderNode) override;
    bool PrunesMember(Devices::ADrawContext& dc, TraversalState* parent, ARenderNode* node,
                      const CellMember& member) override;

protected:
    ~SelectionFilterAgent() override = default;

private:
    RegionCullingAgent* mCulling = nullptr;
};
} // namespace Graphics
} // namespace Vyx
