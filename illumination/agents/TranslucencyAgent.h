#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class TraversalStateList;

// Moves the render items whose effect is translucent out of each visited
// state into a new state of their own, collected in the list of its output
// "TranslucencyList" (emptied at every BeginPass; a list put into the output
// from outside takes the place of the agent's own), so that a later pass
// draws them. A state left without items skips the remaining agents. Safe
// on parallel traversal threads (pooled states per thread, a concurrent
// list).
class VYX_GRAPHICS_API TranslucencyAgent : public AAgent
{
public:
    TranslucencyAgent();
    VYX_CLASS_IDENTITY(TranslucencyAgent, u"TranslucencyAgent", AAgent)
    // A clone has a list of its own.
    VYX_CLONE_NEW(TranslucencyAgent)
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

    TraversalStateList* List() const { return mList.Get(); }

protected:
    ~TranslucencyAgent() override;

private:
    Objects::AutoPtr<TraversalStateList> mList;
};
} // namespace Graphics
} // namespace Vyx
