#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// First agent of the selection pipelines: drops nodes excluded from
// selection and nodes whose attributes leave them unselectable. In an
// LOD-consolidated world the pass iterates with scene filter 2, else 0.
class VYX_GRAPHICS_API SelectionFilterAgent : public AAgent
{
public:
    SelectionFilterAgent() = default;
    SelectionFilterAgent(const SelectionFilterAgent&) : AAgent() {}

    VYX_CLASS_IDENTITY(SelectionFilterAgent, u"SelectionFilterAgent", AAgent)
    VYX_CLONE_NEW(SelectionFilterAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

protected:
    ~SelectionFilterAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
