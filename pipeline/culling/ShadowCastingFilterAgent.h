#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Second in the shadow-map lists: prunes the nodes that cast no shadow.
class VYX_GRAPHICS_API ShadowCastingFilterAgent : public AAgent
{
public:
    ShadowCastingFilterAgent() = default;
    VYX_CLONE_NEW(ShadowCastingFilterAgent)
    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return false; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

protected:
    ~ShadowCastingFilterAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
