#pragma once

#include "foundation/Export.h"
#include "platform/objects/model/ClassIdentity.h"
#include "script/plugins/AScriptCallback.h"

namespace Vyx
{
namespace Graphics
{
// `Call "OITCallback" "<mode>" "<depth target variable>"`: sets the active
// graphic scheme's order-independent-transparency mode. Modes 1, 2, 3, 6, 7
// and 8 are set as they are; 4 and 5 (depth peeling) also need the depth
// target, which becomes the draw context's depth texture (point sampled);
// any other mode switches transparency off (mode 0, no depth texture).
class VYX_GRAPHICS_API OITCallback : public AScriptCallback
{
public:
    OITCallback();
    OITCallback(const OITCallback& other) = default;
    OITCallback& operator=(const OITCallback& other) = default;

    VYX_CLASS_IDENTITY(OITCallback, u"Vyx.Gfx.OITCallback", AScriptCallback)
    VYX_CLONE_COPY(OITCallback)

    bool Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                 Objects::UString* arg2) override;
};
} // namespace Graphics
} // namespace Vyx
