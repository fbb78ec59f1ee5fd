#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// First in every drawing list: selects the drawing scene, makes each render
// node realize its attributes and prunes the nodes that must not be drawn.
class FrustumAgent;

// When the realize-box agent and the frustum agent follow it, it prunes the
// members of BSP cells that the frustum agent would prune on their kept
// boxes before their states are prepared, unseen by all three.
class VYX_GRAPHICS_API DrawFilterAgent : public AAgent
{
public:
    DrawFilterAgent() = default;
    VYX_CLONE_NEW(DrawFilterAgent)
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    VYX_AGENT_TAKES_RUNS
    void FollowedBy(AAgent* const* following, int count) override;
    bool PrunesEarly() const override { return mFrustum != nullptr; }
    bool PrunesMember(Devices::ADrawContext& dc, TraversalState* parent, ARenderNode* node,
                      const CellMember& member) override;
    void PrunesMembers(Devices::ADrawContext& dc, TraversalState* parent, ARenderNode* const* nodes,
                       const CellMember* members, int count, bool* pruned) override;
protected:
    ~DrawFilterAgent() override = default;

private:
    FrustumAgent* mFrustum = nullptr;
};
} // namespace Graphics
} // namespace Vyx
