#pragma once

#include "pipeline/agents/AAgent.h"

namespace Vyx
{
namespace Graphics
{
class BaseDrawOrderWorld;

// Turns the draw-order records into each node's depth ("DrawOrderWorldSetZAgent"):
// a node takes its record's depth (below its draw-order parent's running
// depth in a world relative to parents); a node without a record takes the
// next depth from its parent's running depth, never below the parent's
// floor. Comes after the agents that realize the node's items.
class VYX_GRAPHICS_API DrawOrderWorldZAgent : public AAgent
{
public:
    DrawOrderWorldZAgent() = default;
    DrawOrderWorldZAgent(const DrawOrderWorldZAgent& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override { return id == InterfaceID() ? this : nullptr; }
    Objects::UString* ClassName() override { return InterfaceID(); }
    Objects::IClone* Clone() override { return new (std::nothrow) DrawOrderWorldZAgent(*this); }

    // Also sets the context's draw-order depth to 0.
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**) override;

    BaseDrawOrderWorld* FixedWorld() const { return mWorld; }
    void FixedWorld(BaseDrawOrderWorld* world) { mWorld = world; }

protected:
    ~DrawOrderWorldZAgent() override = default;

private:
    BaseDrawOrderWorld* mWorld = nullptr;
    BaseDrawOrderWorld* mCurrentWorld = nullptr;
};
} // namespace Graphics
} // namespace Vyx
