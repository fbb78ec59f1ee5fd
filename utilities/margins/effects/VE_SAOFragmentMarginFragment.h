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
// The margin of "VE_SAOFragment": its scene-buffer margin, at least 8 pixels.
class VYX_GRAPHICS_API VE_SAOFragmentMarginFragment : public Devices::AProcFragment
{
public:
    VE_SAOFragmentMarginFragment();
    VE_SAOFragmentMarginFragment(const VE_SAOFragmentMarginFragment& other) = default;
    VE_SAOFragmentMarginFragment& operator=(const VE_SAOFragmentMarginFragment& other) = default;
    ~VE_SAOFragmentMarginFragment() override = default;

    VYX_CLASS_IDENTITY(VE_SAOFragmentMarginFragment, u"VE_SAOFragmentMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_SAOFragmentMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
