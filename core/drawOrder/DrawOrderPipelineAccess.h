#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Devices
{
class StateSetter;
}
namespace Graphics
{
class APipeline;
class BaseDrawOrderWorld;
class DrawContextPool;

// What the draw-order worlds need of the pipeline layer, which lies above
// them: the own world of a plain segment (a render skip list), the
// prototypes of the draw-order agents, and the drawing that follows each
// segment of a pass. The pipeline layer installs it at start-up and takes it
// back at shut-down; without it segments have no own world (they refuse
// nodes) and no agents are registered.
struct DrawOrderPipelineAccess
{
    // A new render skip list for the device and acceleration type, with no
    // reference yet (the caller takes the first).
    Objects::IWorld* (*newSegmentWorld)(Devices::AVirtualDevice* device, int acceleration);
    // New prototypes of the three draw-order agents.
    Objects::IClone* (*newParentAgent)();
    Objects::IClone* (*newZAgent)();
    Objects::IClone* (*newTransparencyAgent)();
    // Run by the world's iterator when the pipeline takes it up again after
    // segment `index`: the pass's transparency agent of `world` draws what
    // it collected, and the depth buffer is cleared.
    void (*segmentWalked)(BaseDrawOrderWorld& world, int index, Devices::StateSetter& setter,
                          Devices::ADrawContext& dc, APipeline& pipeline, DrawContextPool& pool);
};

// The installed access (null when none), and its setter (null takes it back).
VYX_GRAPHICS_API const DrawOrderPipelineAccess* DrawOrderPipeline();
VYX_GRAPHICS_API void DrawOrderPipeline(const DrawOrderPipelineAccess* access);
} // namespace Graphics
} // namespace Vyx
