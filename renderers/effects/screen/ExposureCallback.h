#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// `Call "ExposureCallback" "CalculateResolution" "<target>" "<relative size>"`:
// "targetSize" becomes the target's size scaled by the relative size
// (a float2 variable or the text "rx,ry"), truncated: plus one on each axis
// with "@modifySize", else at least one; "uvScaleFactor" the ratio of that
// size to the exact scaled size with "@calcuScaleFactor", else (1, 1).
// Other commands do nothing and succeed.
class VYX_GRAPHICS_API ExposureCallback : public AScriptCallback
{
public:
    ExposureCallback();
    ExposureCallback(const ExposureCallback& other) = default;
    ExposureCallback& operator=(const ExposureCallback& other) = default;

    VYX_CLASS_IDENTITY(ExposureCallback, u"Vyx.Gfx.ExposureCallback", AScriptCallback)
    VYX_CLONE_COPY(ExposureCallback)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;
};
} // namespace Graphics
} // namespace Vyx
