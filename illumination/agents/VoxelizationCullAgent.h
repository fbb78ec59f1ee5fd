#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Culls what voxelization need not see: nodes and render items outside the
// voxelization region of the active scheme's voxel-cone-tracing setting, or
// smaller than its smallest object size. A consolidated item stays while
// one of its sources passes. A node goes on only when it and every item
// pass; culled items are dropped either way. Runs on cells too; safe on
// parallel traversal threads (it changes only the visited state).
class VYX_GRAPHICS_API VoxelizationCullAgent : public AAgent
{
public:
    VoxelizationCullAgent() = default;
    VYX_CLASS_IDENTITY(VoxelizationCullAgent, u"VoxelizationCullAgent", AAgent)
    VYX_CLONE_NEW(VoxelizationCullAgent)
    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return true; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

protected:
    ~VoxelizationCullAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
