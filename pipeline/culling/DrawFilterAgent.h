#pragma once

#include "pipeline/agents/Agent.h"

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
    Objects::IClone* Clone() override;
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

protected:
    ~DrawFilterAgent() override = default;
};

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
