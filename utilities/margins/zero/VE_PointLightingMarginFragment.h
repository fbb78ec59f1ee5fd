/*
 * Offers the base's zero margin for this effect under a separate margin name, without adding
 * calculation or state.
 */
#pragma once

#include "utilities/margins/EmptyMarginFragment.h"
#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "VE_PointLighting": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_PointLightingMarginFragment : public EmptyMarginFragment
{
public:
    // The name is chosen once, at construction; no other method in this class changes it, and a
    // copy starts from the base's copied state.
    VE_PointLightingMarginFragment() { Name(VYX_MARGIN_NAME(u"VE_PointLighting_TileMargin")); }
    VE_PointLightingMarginFragment(const VE_PointLightingMarginFragment& other) = default;
    VE_PointLightingMarginFragment& operator=(const VE_PointLightingMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_PointLightingMarginFragment, u"VE_PointLightingMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_PointLightingMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
