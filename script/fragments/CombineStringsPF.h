#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// A test fragment of the fragment harness ("appendPF"): its output "out" is
// "{ ", its two string inputs (both named "a", defaults "A" and "B") and " }".
class VYX_GRAPHICS_API CombineStringsPF : public Devices::AProcFragment
{
public:
    CombineStringsPF();
    CombineStringsPF(const CombineStringsPF& other) = default;

    VYX_CLASS_IDENTITY(CombineStringsPF, u"CombineStringsPF", AProcFragment)
    VYX_CLONE_COPY(CombineStringsPF)

    bool Run(void* context) override;
};
} // namespace Graphics
} // namespace Vyx
