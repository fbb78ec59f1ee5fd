#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The base of fragments that scripts run with the interpreter as context:
// the script fragment and the script-driven procedural fragments. After a
// run it gives back the local targets no consumer reads any more, when the
// foundation's aggressive target freeing is on.
class VYX_GRAPHICS_API AScriptProcFragment : public Devices::AProcFragment
{
public:
    explicit AScriptProcFragment(CreationType creation = eCreatedInCode) : AProcFragment(creation) {}
    AScriptProcFragment(const AScriptProcFragment& other) = default;
    AScriptProcFragment& operator=(const AScriptProcFragment& other) = default;

    VYX_CLASS_IDENTITY(AScriptProcFragment, u"AScriptProcFragment", AProcFragment)

    bool Run(void* context) override = 0;
    // `context` is the ScriptInterpreter that ran the fragment.
    bool PostRun(void* context) override;
};
} // namespace Graphics
} // namespace Vyx
