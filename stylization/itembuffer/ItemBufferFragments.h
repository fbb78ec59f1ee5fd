#pragma once

namespace Vyx::Objects
{
class IClone;
}

namespace Vyx::Graphics
{
// The two script fragments the item buffer stage runs, registered at
// start-up as prototypes:
// - "VE_ItemBufferRender": clears "ItemBuffer" (with "depthstencil") and
//   draws every line of "world" through "camera" into it, each pixel holding
//   its line's id as four exact bytes (the line-id agent's numbering, which
//   the line-buffer agent shares), depth-tested, without blending; output
//   "segmentCount" is the number of segments drawn.
// - "VE_ItemBufferGeomRender": for each segment texel, marches from "start"
//   towards "end" through "ItemBuffer", comparing the ids it meets with
//   "col", and writes the next visible part's start into "vbufstart" and its
//   end with the flag bits into "vbufend" ("passNum": the pass index).
Objects::IClone* MakeItemBufferRenderFragment();
Objects::IClone* MakeItemBufferGeomRenderFragment();
} // namespace Vyx::Graphics
