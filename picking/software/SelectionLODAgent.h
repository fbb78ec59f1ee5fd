#pragma once

#include "pipeline/culling/LODAgent.h"

namespace Vyx
{
namespace Graphics
{
// The level-of-detail agent of selection: picks each node's level as the
// drawing pass would, but never culls a node for it.
class VYX_GRAPHICS_API SelectionLODAgent : public LODAgent
{
public:
    SelectionLODAgent() = default;
    SelectionLODAgent(const SelectionLODAgent& other) : LODAgent(other) {}

    VYX_CLASS_IDENTITY(SelectionLODAgent, u"SelectionLODAgent", LODAgent)
    VYX_CLONE_NEW(SelectionLODAgent)

    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

protected:
    ~SelectionLODAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
