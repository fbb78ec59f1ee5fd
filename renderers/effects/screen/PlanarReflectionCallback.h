#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// `Call "PlanarReflectionCallback"`: derives the planar reflection's switches
// from the fragment's "@IntensityType", "@BlurType" and "@BlurAmount" (int2):
// "_BlurAmount", "_UseBlurMain", "_UseBlurMain_Amount", "_UseBlurExtra",
// "_UseDistance", "_UseDistanceDilate" and "_UseDistanceDilate_Amount". False
// when one of them is not declared (with the type it is read or written as).
class VYX_GRAPHICS_API PlanarReflectionCallback : public AScriptCallback
{
public:
    PlanarReflectionCallback();
    PlanarReflectionCallback(const PlanarReflectionCallback& other) = default;
    PlanarReflectionCallback& operator=(const PlanarReflectionCallback& other) = default;

    VYX_CLASS_IDENTITY(PlanarReflectionCallback, u"Vyx.Gfx.PlanarReflectionCallback", AScriptCallback)
    VYX_CLONE_COPY(PlanarReflectionCallback)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;
};
} // namespace Graphics
} // namespace Vyx
