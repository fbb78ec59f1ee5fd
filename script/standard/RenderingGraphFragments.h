#pragma once

namespace Vyx
{
namespace Objects
{
class IClone;
}
namespace Graphics
{
// The fragments of the default rendering graph, registered at start-up as
// prototypes:
// - "VE_ClearFragment": clears its "final" target (made the current target)
//   with "clearColor", depth 1 and stencil 0 by the bits of "clearFlag"
//   (1 colour, 2 depth, 4 stencil), and hands the target on as "output";
// - "VE_Draw3DFragment": draws "world" through "camera" into "final" with
//   the script pipe renderer and the standard draw agents (the items' own
//   states apply), and hands the target on as "output".
Objects::IClone* MakeClearFragment();
Objects::IClone* MakeDraw3DFragment();
} // namespace Graphics
} // namespace Vyx
