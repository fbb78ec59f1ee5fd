#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// What the renderers contribute to start-up: nothing by themselves; the
// retained visual effects' start-up (library/) calls the two registrations
// below, and shut-down's clearing of the retained visual effects removes
// what they added.
const SubsystemRegistration& RenderersRegistration();

// Registers the retained script callbacks, each unless its name is
// registered already: "VE_SortRenderListByZ" (and "SortRenderListByZ", the
// name older scripts call), "VE_SortRenderListByMaterial",
// "PlanarReflectionCallback", "SetDrawCallback", "OITCallback",
// "LinkedListOITFragmentCount", "VE_ComputeTransparencyCoverage",
// "VE_TraversalStateListCallback", "VE_TranslucencyCallback",
// "SSAOMRTCallback", "SkyBoxRenderGroundCallback",
// "VoxelConeTracingCallback", "DepthMapDrawCallback", "ExposureCallback".
void RegisterRetainedScriptCallbacks();

// Registers the background fragments ("VE_BackgroundGradient",
// "VE_BackgroundImage", "VE_SkyBackground") unless
// "VE_BackgroundGradient" is registered already.
void RegisterBackgroundEffects();
} // namespace Graphics
} // namespace Vyx
