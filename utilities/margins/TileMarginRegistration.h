#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// Puts one prototype of each of the 93 tile-margin fragments into the class
// factory under its fragment name ("VE_Blur_TileMargin", ...), as retained
// visual effects: the last shut-down removes them with the others. Called
// once, by start-up; a name the factory already holds keeps its prototype.
VYX_GRAPHICS_API void InitTileMarginFragments();
// How many margin fragments InitTileMarginFragments registers.
VYX_GRAPHICS_API int TileMarginFragmentCount();
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
