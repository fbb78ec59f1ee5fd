#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// What the pipeline layer gives the draw-order worlds of the core: render
// skip lists as the segments' own worlds, the draw-order agents, and the
// drawing after each segment. Install runs at start-up before
// DrawOrderWorld::Startup; Uninstall at shut-down after DrawOrderWorld::Shutdown.
namespace DrawOrderPipelineSupport
{
VYX_GRAPHICS_API void Install();
VYX_GRAPHICS_API void Uninstall();
} // namespace DrawOrderPipelineSupport
} // namespace Graphics
} // namespace Vyx
