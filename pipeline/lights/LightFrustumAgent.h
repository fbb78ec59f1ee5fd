#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The agent before the light occlusion agent in the light pipeline of light
// culling. It tests nothing itself: the culling's frustum pass stored a
// culling state in each light-volume node, which the agent copies into the
// traversal state; it lets through only volumes that can be occlusion-tested
// (inside the view, or straddling some of view planes 1 to 5) and prunes
// every other node.
class VYX_GRAPHICS_API LightFrustumAgent : public AAgent
{
public:
    LightFrustumAgent() = default;

    VYX_CLASS_IDENTITY(LightFrustumAgent, u"LightFrustumAgent", AAgent)
    VYX_CLONE_NEW(LightFrustumAgent)

    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    using AAgent::EndPass;
    using AAgent::GetDeferred;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    TraversalState* GetDeferred(Devices::ADrawContext&) override { return nullptr; }

protected:
    ~LightFrustumAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
