#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// The script callback that orders a traversal-state list for blended
// drawing: `Call "SortRenderListByZ" "<list variable>" "<camera variable>"`
// sorts the states far to near by the view-space depth of their box centres
// (the list's depth direction becomes the third column of the camera's view
// matrix, its sort mode depth; its other flag bits stay). Without a camera
// operand the draw context's view matrix serves. Its plug-in name is
// "VE_SortRenderListByZ"; start-up registers it under that name and under
// "SortRenderListByZ".
class VYX_GRAPHICS_API SortRenderListByZ : public AScriptCallback
{
public:
    SortRenderListByZ();
    SortRenderListByZ(const SortRenderListByZ& other) = default;
    SortRenderListByZ& operator=(const SortRenderListByZ& other) = default;

    VYX_CLASS_IDENTITY(SortRenderListByZ, u"Vyx.Gfx.SortRenderListByZ", AScriptCallback)
    VYX_CLONE_COPY(SortRenderListByZ)

    // False when there is no interpreter, the list variable is missing or
    // holds no list, or a camera operand names no camera.
    bool Execute(ScriptInterpreter* interpreter, Objects::UString* list, Objects::UString* camera,
                 Objects::UString*) override;
};
} // namespace Graphics
} // namespace Vyx
