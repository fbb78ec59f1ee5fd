#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class TraversalStateList;

// Copies the render items of original nodes into the output "Output" and lets
// the pass go on.
class VYX_GRAPHICS_API OutputAgent : public AAgent
{
public:
    OutputAgent();

    VYX_CLONE_NEW(OutputAgent)
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

    TraversalStateList* List() const { return mList.Get(); }

protected:
    ~OutputAgent() override;

private:
    Objects::AutoPtr<TraversalStateList> mList;
};
} // namespace Graphics
} // namespace Vyx
