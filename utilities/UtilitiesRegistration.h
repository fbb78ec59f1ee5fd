#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// What the utilities contribute to start-up: the 93 tile-margin fragments
// (utilities/margins), registered as retained visual effects, which the last
// shut-down removes with the others, and the prototypes of the three
// shadower fragments of cube shadow maps ("shadowerOmni", "shadowerVar4Cube",
// "shadowerExpVar4Cube", platform/devices/schemes).
const SubsystemRegistration& UtilitiesRegistration();
} // namespace Graphics
} // namespace Vyx
