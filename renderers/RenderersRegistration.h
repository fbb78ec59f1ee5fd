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

// Registers the environment effects, each unless its name is registered
// already: the image-based-lighting generator ("IBLImageGeneratorFragment").
// Start-up calls it; the registration of the retained visual effects may
// call it as well (a second call registers nothing).
void RegisterEnvironmentEffects();
} // namespace Graphics
} // namespace Vyx
