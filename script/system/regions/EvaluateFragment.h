#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The system fragment "VE_EvaluateFragment": evaluates exactly one of its
// eight target inputs "evaluate1" to "evaluate8", chosen by "evaluateIndex",
// and passes its target on "evaluateOutput"; the branches of the other inputs
// are not evaluated.
class VYX_GRAPHICS_API EvaluateFragment : public Devices::AProcFragment
{
public:
    static constexpr int kInputCount = 8;

    EvaluateFragment();
    EvaluateFragment(const EvaluateFragment& other) = default;

    VYX_CLASS_IDENTITY(EvaluateFragment, u"Vyx.Gfx.EvaluateFragment", AProcFragment)
    VYX_CLONE_COPY(EvaluateFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // False for an index outside 1 to 8 (silently), and with a warning when
    // the chosen input cannot be evaluated or yields no target.
    bool Run(void* context) override;
};
} // namespace Graphics
} // namespace Vyx
