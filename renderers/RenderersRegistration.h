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

// Registers the environment effects, each unless its name is registered
// already: the image-based-lighting generator ("IBLImageGeneratorFragment"),
// the ground plane and reflected camera ("VE_GroundPlane",
// "VE_ReflectCamera"), the physical sky's quad ("VE_PhysicalSkyQuad"), the
// ambient-occlusion depth fragments ("SAO_ReconstructCameraSpaceZ_Fragment",
// "VE_SAO_GenerateBackgroundMask_Fragment") and the lighting fragments of image-based-lighting instances
// ("environmentSpecular", "environmentSpecularLatLong",
// "environmentIrradianceLatLong", "environmentTransIrradianceLatLong",
// "environmentSpecularImportanceSampling").
// It performs the four steps below; the retained visual effects' start-up
// calls them one by one in their places (a second call registers nothing).
void RegisterEnvironmentEffects();

// "VE_PhysicalSkyQuad" and the sky callback "VE_PhysicalSkyCallback", each unless present.
void RegisterPhysicalSkyQuad();
// "VE_ReflectCamera", then "VE_GroundPlane", each unless present.
void RegisterReflectCameraAndGroundPlane();
// "IBLImageGeneratorFragment" and the image-based-lighting instances'
// lighting fragments, each unless present.
void RegisterImageBasedLighting();
// The two ambient-occlusion fragments, unless the first,
// "SAO_ReconstructCameraSpaceZ_Fragment", is present.
void RegisterSAOFragments();
} // namespace Graphics
} // namespace Vyx
