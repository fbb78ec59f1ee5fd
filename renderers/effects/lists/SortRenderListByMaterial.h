#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// `Call "VE_SortRenderListByMaterial" "<list variable>"`: orders the
// traversal-state list by material (sort mode 1 with the parallel-sort flag
// 0x10). Plug-in name "SortRenderListByMaterial"; false without a list.
class VYX_GRAPHICS_API SortRenderListByMaterial : public AScriptCallback
{
public:
    SortRenderListByMaterial();
    SortRenderListByMaterial(const SortRenderListByMaterial& other) = default;
    SortRenderListByMaterial& operator=(const SortRenderListByMaterial& other) = default;

    VYX_CLASS_IDENTITY(SortRenderListByMaterial, u"Vyx.Gfx.SortRenderListByMaterial", AScriptCallback)
    VYX_CLONE_COPY(SortRenderListByMaterial)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;
};
} // namespace Graphics
} // namespace Vyx
