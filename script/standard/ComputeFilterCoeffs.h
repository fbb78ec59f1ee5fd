#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// The script callback "ComputeFilterCoeffs" of the two-pass filter: from a
// filter name and a width (each a variable or a literal) it writes the weights
// of a symmetric one-dimensional filter into a matrix variable of the running
// fragment named by its third argument: sixteen weights, weight k for the texels
// k texels before and after (weight 0 for the texel itself), over the texels
// within width / 2 (at most 15), normalized so that all the taps add up to 1.
// "gaussianFilter" weighs by a Gaussian of standard deviation width / 6,
// "boxFilter" evenly. An unknown filter, a width that is no positive number or
// a missing variable name is reported and writes nothing.
class VYX_GRAPHICS_API ComputeFilterCoeffs : public AScriptCallback
{
public:
    static constexpr int kWeightCount = 16;

    ComputeFilterCoeffs() = default;
    ComputeFilterCoeffs(const ComputeFilterCoeffs& other) = default;

    VYX_CLASS_IDENTITY(ComputeFilterCoeffs, u"Vyx.Gfx.ComputeFilterCoeffs", AScriptCallback)
    VYX_CLONE_COPY(ComputeFilterCoeffs)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* filter, Objects::UString* width,
                 Objects::UString* coefficients) override;

    // The weights of a filter of that name and width; false for an unknown
    // filter or a width that is not positive and finite.
    static bool Weights(const wchar* filter, float width, float (&weights)[kWeightCount]);
};
} // namespace Graphics
} // namespace Vyx
