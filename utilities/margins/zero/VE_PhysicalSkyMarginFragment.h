#pragma once

#include "utilities/margins/EmptyMarginFragment.h"
#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "VE_PhysicalSky": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_PhysicalSkyMarginFragment : public EmptyMarginFragment
{
public:
    VE_PhysicalSkyMarginFragment() { Name(VYX_MARGIN_NAME(u"VE_PhysicalSky_TileMargin")); }
    VE_PhysicalSkyMarginFragment(const VE_PhysicalSkyMarginFragment& other) = default;
    VE_PhysicalSkyMarginFragment& operator=(const VE_PhysicalSkyMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_PhysicalSkyMarginFragment, u"VE_PhysicalSkyMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_PhysicalSkyMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
