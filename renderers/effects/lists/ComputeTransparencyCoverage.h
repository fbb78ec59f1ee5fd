#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// `Call "VE_ComputeTransparencyCoverage" "<list>" "<float4 result>" "<bool result>"`:
// where on screen the list's states lie. The bool becomes true for an empty
// list (the rectangle is left alone), else false, and the float4 receives
// the rectangle (left, top, right, bottom) of the list's world box projected
// by the draw context's view-projection, clamped to the view, in pixels of
// the viewport (top down), or in normalized coordinates (minX, minY, maxX,
// maxY) when the viewport size is unknown.
class VYX_GRAPHICS_API ComputeTransparencyCoverage : public AScriptCallback
{
public:
    ComputeTransparencyCoverage();
    ComputeTransparencyCoverage(const ComputeTransparencyCoverage& other) = default;
    ComputeTransparencyCoverage& operator=(const ComputeTransparencyCoverage& other) = default;

    VYX_CLASS_IDENTITY(ComputeTransparencyCoverage, u"Vyx.Gfx.ComputeTransparencyCoverage", AScriptCallback)
    VYX_CLONE_COPY(ComputeTransparencyCoverage)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;
};
} // namespace Graphics
} // namespace Vyx
