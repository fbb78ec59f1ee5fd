#pragma once

#include "pipeline/agents/AAgent.h"

namespace Vyx
{
namespace Graphics
{
class BaseDrawOrderWorld;

// Keeps each visited node's chain of draw-order ancestors in its
// "DrawOrderWorldTraversalState" client state, attaching that state on the
// first node of a draw-order world. Comes before "DrawOrderWorldSetZAgent".
class VYX_GRAPHICS_API DrawOrderWorldParentAgent : public AAgent
{
public:
    DrawOrderWorldParentAgent() = default;
    DrawOrderWorldParentAgent(const DrawOrderWorldParentAgent& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override { return id == InterfaceID() ? this : nullptr; }
    Objects::UString* ClassName() override { return InterfaceID(); }
    Objects::IClone* Clone() override { return new (std::nothrow) DrawOrderWorldParentAgent(*this); }

    // The pass's draw-order world (or the fixed one); true, so that cells
    // are visited too.
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**) override;

    BaseDrawOrderWorld* FixedWorld() const { return mWorld; }
    void FixedWorld(BaseDrawOrderWorld* world) { mWorld = world; }
    BaseDrawOrderWorld* CurrentWorld() const { return mCurrentWorld; }

protected:
    ~DrawOrderWorldParentAgent() override = default;

private:
    BaseDrawOrderWorld* mWorld = nullptr;
    BaseDrawOrderWorld* mCurrentWorld = nullptr;
};
} // namespace Graphics
} // namespace Vyx
