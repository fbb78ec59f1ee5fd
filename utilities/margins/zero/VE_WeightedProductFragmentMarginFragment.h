/*
 * Derives from EmptyMarginFragment to give this effect a margin of zero under its own margin name,
 * with no calculation added here.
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
// The margin of "VE_WeightedProductFragment": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_WeightedProductFragmentMarginFragment : public EmptyMarginFragment
{
public:
    // The base is built first and the name set second, so the name given here is the one that
    // remains when construction ends.
    VE_WeightedProductFragmentMarginFragment()
    {
        Name(VYX_MARGIN_NAME(u"VE_WeightedProductFragment_TileMargin"));
    }
    VE_WeightedProductFragmentMarginFragment(const VE_WeightedProductFragmentMarginFragment& other) = default;
    VE_WeightedProductFragmentMarginFragment&
    operator=(const VE_WeightedProductFragmentMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_WeightedProductFragmentMarginFragment, u"WeightedProductFragmentMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_WeightedProductFragmentMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
