#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Graphics
{
// A diagnostic agent: prints the line connectivity of every line item it
// visits to the debug output ("Start Connectivity <vertex count>", then one
// "CI: s: <start> e: <end> ri <item>" line per polyline). Changes nothing.
class VYX_GRAPHICS_API ConnectivityTestAgent : public AAgent
{
public:
    ConnectivityTestAgent() = default;

    VYX_CLONE_NEW(ConnectivityTestAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;
    using AAgent::EndPass;

protected:
    ~ConnectivityTestAgent() override = default;
};
} // namespace Vyx::Graphics
