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
// The margin of "VE_Blur": its source margin plus half of its "Size" + 1.
class VYX_GRAPHICS_API VEBlurMarginFragment : public Devices::AProcFragment
{
public:
    VEBlurMarginFragment();
    VEBlurMarginFragment(const VEBlurMarginFragment& other) = default;
    VEBlurMarginFragment& operator=(const VEBlurMarginFragment& other) = default;
    ~VEBlurMarginFragment() override = default;

    VYX_CLASS_IDENTITY(VEBlurMarginFragment, u"VEBlurMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VEBlurMarginFragment)

    bool Initialize() override { return true; }
    // True while it has the parameters its Run reads.
    bool IsInitialized() const override;
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
