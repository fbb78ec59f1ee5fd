#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// `Call "SkyBoxRenderGroundCallback"`: the virtual ground under a lat-long
// sky. "_UseLatLong" becomes whether "@skytech" is "RenderSkyLatLong" (else
// a warning and false); then "_GroundPlane" receives a new traversal-state
// list of one state holding the render item of "@groundRenderItem". The
// state is reset from one template state made once for the process.
class VYX_GRAPHICS_API SkyBoxRenderGroundCallback : public AScriptCallback
{
public:
    SkyBoxRenderGroundCallback();
    SkyBoxRenderGroundCallback(const SkyBoxRenderGroundCallback& other) = default;
    SkyBoxRenderGroundCallback& operator=(const SkyBoxRenderGroundCallback& other) = default;

    VYX_CLASS_IDENTITY(SkyBoxRenderGroundCallback, u"Vyx.Gfx.SkyBoxRenderGroundCallback", AScriptCallback)
    VYX_CLONE_COPY(SkyBoxRenderGroundCallback)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;
};
} // namespace Graphics
} // namespace Vyx
