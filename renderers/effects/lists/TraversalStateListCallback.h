#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// `Call "VE_TraversalStateListCallback" "<list>" "<bool result>"`: the
// bool becomes whether the list holds a state; false without a list.
class VYX_GRAPHICS_API TraversalStateListCallback : public AScriptCallback
{
public:
    TraversalStateListCallback();
    TraversalStateListCallback(const TraversalStateListCallback& other) = default;
    TraversalStateListCallback& operator=(const TraversalStateListCallback& other) = default;

    VYX_CLASS_IDENTITY(TraversalStateListCallback, u"Vyx.Gfx.TraversalStateListCallback", AScriptCallback)
    VYX_CLONE_COPY(TraversalStateListCallback)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;
};
} // namespace Graphics
} // namespace Vyx
