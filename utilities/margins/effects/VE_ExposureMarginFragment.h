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
// The margin of "VE_Exposure": its input margin, unchanged.
class VYX_GRAPHICS_API VE_ExposureMarginFragment : public Devices::AProcFragment
{
public:
    VE_ExposureMarginFragment();
    VE_ExposureMarginFragment(const VE_ExposureMarginFragment& other) = default;
    VE_ExposureMarginFragment& operator=(const VE_ExposureMarginFragment& other) = default;
    ~VE_ExposureMarginFragment() override = default;

    VYX_CLASS_IDENTITY(VE_ExposureMarginFragment, u"VE_ExposureMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_ExposureMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
