#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class DepthMapHiddenLine;

// Writes the triangle items of every visited node into the hidden-line
// engine's depth map, each with its item's object id. The engine comes from
// the input "DepthMapHiddenLine" (a plain pointer), read in BeginPass.
class VYX_GRAPHICS_API DepthMapAgent : public AAgent
{
public:
    DepthMapAgent();

    VYX_CLASS_IDENTITY(DepthMapAgent, u"DepthMapAgent", AAgent)
    VYX_CLONE_NEW(DepthMapAgent)
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

    DepthMapHiddenLine* Engine() const { return mEngine; }

protected:
    ~DepthMapAgent() override = default;

private:
    DepthMapHiddenLine* mEngine = nullptr;
};

// The input name shared by the hidden-line agents.
Objects::UString* DepthMapHiddenLineInput();
// Declares the engine input on an agent's inputs.
void DeclareEngineInput(AAgent& agent);
// The engine held by the input, or null.
DepthMapHiddenLine* EngineOf(AAgent& agent);
} // namespace Graphics
} // namespace Vyx
