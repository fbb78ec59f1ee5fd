#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Counts the size (median extent of the world box) of every render item it
// visits into the process-wide voxelization size histogram; a consolidated
// item counts its largest source. Runs on cells too; safe on parallel
// traversal threads (the histogram's counters are atomic).
class VYX_GRAPHICS_API VoxelizationHistogramAgent : public AAgent
{
public:
    VoxelizationHistogramAgent() = default;
    VYX_CLASS_IDENTITY(VoxelizationHistogramAgent, u"VoxelizationHistogramAgent", AAgent)
    VYX_CLONE_NEW(VoxelizationHistogramAgent)
    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return true; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

protected:
    ~VoxelizationHistogramAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
