#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// Builds the standard script fragments in code and registers them as
// prototypes by name: "DownSample", "BloomBright", "TwoPassFilter", "ZPass",
// "BeautyToMainPass", "GoochToMainPass", "BeautyPass", "ApplyDOF",
// "CompositeOver", "DebugComposite", then the fragment graphs
// "BloomOverDOF" and "BeautyOnly" wired from copies of them, and the script
// callback "ComputeFilterCoeffs" that "TwoPassFilter" calls (unless a host
// registered one). Does nothing when "DownSample" is registered already (by
// an earlier call or a host).
VYX_GRAPHICS_API void CreateStdScriptFragments();
} // namespace Graphics
} // namespace Vyx
