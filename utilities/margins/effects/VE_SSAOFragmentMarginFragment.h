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
// The margin of "VE_SSAOFragment": its scene-buffer margin, at least its "BlurAmount" + 1.
class VYX_GRAPHICS_API VE_SSAOFragmentMarginFragment : public Devices::AProcFragment
{
public:
    VE_SSAOFragmentMarginFragment();
    VE_SSAOFragmentMarginFragment(const VE_SSAOFragmentMarginFragment& other) = default;
    VE_SSAOFragmentMarginFragment& operator=(const VE_SSAOFragmentMarginFragment& other) = default;
    ~VE_SSAOFragmentMarginFragment() override = default;

    VYX_CLASS_IDENTITY(VE_SSAOFragmentMarginFragment, u"VE_SSAOFragmentMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_SSAOFragmentMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
