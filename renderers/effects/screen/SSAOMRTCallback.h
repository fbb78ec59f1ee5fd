#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// `Call "SSAOMRTCallback" "<bool variable>"`: the active graphic scheme's
// SSAO-targets switch becomes the bool (false without one). Always true.
class VYX_GRAPHICS_API SSAOMRTCallback : public AScriptCallback
{
public:
    SSAOMRTCallback();
    SSAOMRTCallback(const SSAOMRTCallback& other) = default;
    SSAOMRTCallback& operator=(const SSAOMRTCallback& other) = default;

    VYX_CLASS_IDENTITY(SSAOMRTCallback, u"Vyx.Gfx.SSAOMRTCallback", AScriptCallback)
    VYX_CLONE_COPY(SSAOMRTCallback)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;
};
} // namespace Graphics
} // namespace Vyx
