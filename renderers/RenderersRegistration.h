#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// What the renderers contribute to start-up: the script callbacks of the
// retained visual effects ("VE_SortRenderListByZ", also under the name
// scripts call, "SortRenderListByZ"), each unless the name is registered
// already. Shut-down's clearing of the retained visual effects removes them.
const SubsystemRegistration& RenderersRegistration();

// Registers the background fragments ("VE_BackgroundGradient",
// "VE_BackgroundImage", "VE_SkyBackground") unless
// "VE_BackgroundGradient" is registered already.
void RegisterBackgroundEffects();

// The registration steps of the environment effects, each unless its name
// is registered already (a second call registers nothing):
// - RegisterPhysicalSkyQuad: "VE_PhysicalSkyQuad";
// - RegisterReflectCameraAndGroundPlane: "VE_ReflectCamera", then
//   "VE_GroundPlane", each tested by itself;
// - RegisterIBLGenerator: "IBLImageGeneratorFragment" and the lighting
//   fragments of image-based-lighting instances ("environmentSpecular",
//   "environmentSpecularLatLong", "environmentIrradianceLatLong",
//   "environmentTransIrradianceLatLong",
//   "environmentSpecularImportanceSampling");
// - RegisterSAOFragments: "SAO_ReconstructCameraSpaceZ_Fragment" and
//   "VE_SAO_GenerateBackgroundMask_Fragment", the first name guarding both.
// RegisterEnvironmentEffects runs the four in that order; start-up calls it,
// and the registration of the retained visual effects may call it or the
// steps as well.
void RegisterPhysicalSkyQuad();
void RegisterReflectCameraAndGroundPlane();
void RegisterIBLGenerator();
void RegisterSAOFragments();
void RegisterEnvironmentEffects();
} // namespace Graphics
} // namespace Vyx
