#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// Builds the fragment graph "ViewportRenderGraph" (keyword "SceneDraw") from
// clones of the registered system fragments: frame pressure feeding LOD
// selection and adjustment, the scene-effect, lighting and shadow schemes;
// lighting, light culling, shadow scheme and shadow-map rendering in a chain;
// all of them in front of the viewport fragment, whose "effectOutput" and
// "completed" are the graph's outputs. Registers it through
// RegisterRetainedVisualEffect. False, with a message and nothing
// registered, when a fragment is missing or cannot be wired.
VYX_GRAPHICS_API bool BuildViewportRenderGraph();
} // namespace Graphics
} // namespace Vyx
