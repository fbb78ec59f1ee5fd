#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// A test fragment of the fragment harness ("inOutPF"): its output is an alias
// of its first input "a" (default "A"); a run appends " + " and the second
// input "a" (default "B") to the first input's text, in place.
class VYX_GRAPHICS_API InOutPF : public Devices::AProcFragment
{
public:
    InOutPF();
    InOutPF(const InOutPF& other) = default;

    VYX_CLASS_IDENTITY(InOutPF, u"InOutPF", AProcFragment)
    VYX_CLONE_COPY(InOutPF)

    bool Run(void* context) override;
};
} // namespace Graphics
} // namespace Vyx
