#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// First in every drawing list: selects the drawing scene, makes each render
// node realize its attributes and prunes the nodes that must not be drawn.
class VYX_GRAPHICS_API DrawFilterAgent : public AAgent
{
public:
    DrawFilterAgent() = default;
    VYX_CLONE_NEW(DrawFilterAgent)
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    VYX_AGENT_TAKES_RUNS
protected:
    ~DrawFilterAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
