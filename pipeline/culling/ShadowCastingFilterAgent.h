#pragma once

#include "pipeline/agents/AAgent.h"

namespace Vyx
{
namespace Graphics
{
// Second in the shadow-map lists: prunes the nodes that cast no shadow.
class VYX_GRAPHICS_API ShadowCastingFilterAgent : public AAgent
{
public:
    ShadowCastingFilterAgent() = default;
    Objects::IClone* Clone() override;
    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return false; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

protected:
    ~ShadowCastingFilterAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
