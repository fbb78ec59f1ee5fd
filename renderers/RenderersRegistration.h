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
} // namespace Graphics
} // namespace Vyx
