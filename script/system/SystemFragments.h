#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// Registers one prototype of each system fragment under its fragment name
// ("FrameRatePressure", "LODSelector", "LODAdjustor", "SceneEffectScheme",
// "LightingScheme", "ShadowScheme", "ShadowMapRendererFragment",
// "ViewportFragment", "LightCullingFragment", "VE_BackingStore",
// "VE_EvaluateFragment") through RegisterRetainedVisualEffect, so that
// fragment graphs and scripts create them by name, then builds and registers
// "ViewportRenderGraph" from them. Called once at start-up; shut-down
// removes them with ClearRetainedVisualEffects.
VYX_GRAPHICS_API void RegisterSystemFragments();
} // namespace Graphics
} // namespace Vyx
