#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class TraversalStateList;

// Turns every render item it meets into a state of its own in the output
// "DrawablesList", for passes that draw or sort the items later.
class VYX_GRAPHICS_API GatherAgent : public AAgent
{
public:
    GatherAgent();

    VYX_CLASS_IDENTITY(GatherAgent, u"GatherAgent", AAgent)
    VYX_CLONE_NEW(GatherAgent)
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

    TraversalStateList* List() const { return mList.Get(); }

protected:
    ~GatherAgent() override;

private:
    Objects::AutoPtr<TraversalStateList> mList;
    bool mBatchDrawables = true;
};
} // namespace Graphics
} // namespace Vyx
