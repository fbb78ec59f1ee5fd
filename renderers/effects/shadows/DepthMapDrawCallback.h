#pragma once

#include <vector>

#include "foundation/Export.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// `Call "DepthMapDrawCallback" "<command>" ...` for shadow-map scripts:
//   "OverrideDrawMethod"        saves the context's draw method in this
//                               object and installs DepthMapDraw;
//   "RestoreDrawMethod"         puts the last saved method back (none when
//                               none was saved) and forgets it; overrides
//                               nest, so a second override before a restore
//                               keeps the method the first one saved;
//   "PrepareCSM4Multiview" arg1 arg2
//                               loads the four cascade cameras of the camera
//                               array arg1 into the depth-map effect instance
//                               of arg2 (views, view-projections, and (near,
//                               far) ranges for type 1), switches its
//                               multiview on and sets the interpreter's four
//                               quadrant viewports; false, changing nothing,
//                               when a camera or the instance is missing;
//   "RestoreCSM4Multiview" arg1 drops the viewports and switches arg1's
//                               multiview off;
//   "UpdateCSM4Mask"            "update0" to "update3" become whether the
//                               matching component of "@cascadeMask" is not 0.
// Other words warn "Bad ShadowMap call back command." and answer false.
// A copy starts with no saved method; an assignment copies them.
class VYX_GRAPHICS_API DepthMapDrawCallback : public AScriptCallback
{
public:
    DepthMapDrawCallback();
    DepthMapDrawCallback(const DepthMapDrawCallback& other);
    DepthMapDrawCallback& operator=(const DepthMapDrawCallback& other);

    VYX_CLASS_IDENTITY(DepthMapDrawCallback, u"Vyx.Gfx.DepthMapDrawCallback", AScriptCallback)
    VYX_CLONE_COPY(DepthMapDrawCallback)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;

    // The depth-map draw routine: draws the active geometry with the active
    // depth-map effect instance, every pass, through the instance's instanced
    // variant (a clone) for an instanced mesh, whose instances' matrix rows
    // reach the effect's per-instance transform inputs; with the four-cascade
    // multiview on, once per cascade into the cascade's quadrant of the bound
    // target. Skips items without geometry or a depth-map instance.
    static void DepthMapDraw(Devices::ADrawContext& context);

    // The method the next "RestoreDrawMethod" puts back (null: none).
    Devices::ADrawContext::DrawMethod SavedDrawMethod() const { return mSaved.empty() ? nullptr : mSaved.back(); }

private:
    // The methods saved by overrides not yet restored, the last one last.
    std::vector<Devices::ADrawContext::DrawMethod> mSaved;
};
} // namespace Graphics
} // namespace Vyx
