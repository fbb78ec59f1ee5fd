#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Makes a drawing pass see a consolidated world's nodes as they were added
// (scene filter 0), pruning the candidate nodes of the merging machinery.
class VYX_GRAPHICS_API ConsolidationFilterAgent : public AAgent
{
public:
    ConsolidationFilterAgent() = default;

    VYX_CLASS_IDENTITY(ConsolidationFilterAgent, u"ConsolidationFilterAgent", IBaseInterface)
    VYX_CLONE_NEW(ConsolidationFilterAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

protected:
    ~ConsolidationFilterAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
