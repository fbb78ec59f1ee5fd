#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// `Call "LinkedListOITFragmentCount" "<int result>" "<target variable>"`:
// the largest per-pixel fragment count of linked-list transparency, read
// back from the first viewport-many 32-bit values of the target (never
// more than the target holds); -1 for none.
class VYX_GRAPHICS_API LinkedListOITFragmentCount : public AScriptCallback
{
public:
    LinkedListOITFragmentCount();
    LinkedListOITFragmentCount(const LinkedListOITFragmentCount& other) = default;
    LinkedListOITFragmentCount& operator=(const LinkedListOITFragmentCount& other) = default;

    VYX_CLASS_IDENTITY(LinkedListOITFragmentCount, u"Vyx.Gfx.LinkedListOITFragmentCount", AScriptCallback)
    VYX_CLONE_COPY(LinkedListOITFragmentCount)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;
};
} // namespace Graphics
} // namespace Vyx
