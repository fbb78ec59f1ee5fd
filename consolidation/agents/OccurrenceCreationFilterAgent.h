#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The first agent of a LOD-consolidated world's occurrence pipeline: a node
// being added to or removed from a world marks its state (and so its
// subtree's) with attribute flag 0x80; marked nodes realize their attributes
// for the occurrence agent.
class VYX_GRAPHICS_API OccurrenceCreationFilterAgent : public AAgent
{
public:
    OccurrenceCreationFilterAgent() = default;

    VYX_CLASS_IDENTITY(OccurrenceCreationFilterAgent, u"LODConsolidation.OccurrenceCreationFilterAgent",
                       IBaseInterface)
    VYX_CLONE_NEW(OccurrenceCreationFilterAgent)

    // The subtree-filing mark of the state's attribute flags.
    static constexpr unsigned int kFilingSubtree = 0x80;

    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return false; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

protected:
    ~OccurrenceCreationFilterAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
