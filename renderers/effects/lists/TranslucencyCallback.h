#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// `Call "VE_TranslucencyCallback" "<thickness target variable>"`: the
// target (linearly sampled, clamped) becomes the draw context's thickness
// map; an empty operand clears it.
class VYX_GRAPHICS_API TranslucencyCallback : public AScriptCallback
{
public:
    TranslucencyCallback();
    TranslucencyCallback(const TranslucencyCallback& other) = default;
    TranslucencyCallback& operator=(const TranslucencyCallback& other) = default;

    VYX_CLASS_IDENTITY(TranslucencyCallback, u"Vyx.Gfx.TranslucencyCallback", AScriptCallback)
    VYX_CLONE_COPY(TranslucencyCallback)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;
};
} // namespace Graphics
} // namespace Vyx
