#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "NPR_FastBlurPostProcessPass": the largest of its four margins plus the blur's reach of 7
// pixels.
class VYX_GRAPHICS_API NPR_FastBlurPostProcessPassMarginFragment : public Devices::AProcFragment
{
public:
    NPR_FastBlurPostProcessPassMarginFragment();
    NPR_FastBlurPostProcessPassMarginFragment(const NPR_FastBlurPostProcessPassMarginFragment& other) =
        default;
    NPR_FastBlurPostProcessPassMarginFragment&
    operator=(const NPR_FastBlurPostProcessPassMarginFragment& other) = default;
    ~NPR_FastBlurPostProcessPassMarginFragment() override = default;

    VYX_CLASS_IDENTITY(NPR_FastBlurPostProcessPassMarginFragment,
                       u"NPR_FastBlurPostProcessPassMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_FastBlurPostProcessPassMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
