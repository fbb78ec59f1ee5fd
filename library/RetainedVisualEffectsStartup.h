#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// Registers every retained visual effect in its fixed order: nothing at all
// when "VE_LineBufferAgent" is registered already; else the item-buffer
// agents, then each script callback unless its name is registered, the
// physical sky's quad, the reflected camera and ground plane, the
// backgrounds unless "VE_BackgroundGradient" is, the image-based-lighting
// generator and the ambient-occlusion fragments. Each name added
// is remembered by the retained-visual-effect registration, so shut-down
// (ClearRetainedVisualEffects) removes exactly those and a host's own
// prototypes stay.
void InitRetainedVisualEffects();

// Start-up's entry for it: GFXToolkit runs it after the stylization folder
// (the style fragments) and before the utilities (the margin fragments).
const SubsystemRegistration& RetainedVisualEffectsRegistration();
} // namespace Graphics
} // namespace Vyx
