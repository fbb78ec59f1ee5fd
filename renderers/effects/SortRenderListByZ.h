#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// The script callback that orders a traversal-state list for blended
// drawing: `Call "SortRenderListByZ" "<list variable>"` sorts the states of
// the named list far to near along the draw context's viewing direction
// (by the centres of their boxes). Its plug-in name is
// "VE_SortRenderListByZ"; start-up registers it under that name and under
// "SortRenderListByZ", the name scripts call it by.
class VYX_GRAPHICS_API SortRenderListByZ : public AScriptCallback
{
public:
    SortRenderListByZ();
    SortRenderListByZ(const SortRenderListByZ& other) = default;

    VYX_CLASS_IDENTITY(SortRenderListByZ, u"Vyx.Gfx.SortRenderListByZ", AScriptCallback)
    VYX_CLONE_COPY(SortRenderListByZ)

    // The first argument names the list variable; false (with a warning)
    // when there is no interpreter, no such variable or it holds no list.
    bool Execute(ScriptInterpreter* interpreter, Objects::UString* list, Objects::UString*,
                 Objects::UString*) override;
};
} // namespace Graphics
} // namespace Vyx
