/*
 * Provides the zero margin for this effect through EmptyMarginFragment, adding a margin name and
 * class identity but no calculation.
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
// The margin of "VE_WeightedAverageFragment": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_WeightedAverageFragmentMarginFragment : public EmptyMarginFragment
{
public:
    // The margin does not grow with the number of layers or sources, because no source list is
    // handed to the base for it to look at.
    VE_WeightedAverageFragmentMarginFragment()
    {
        Name(VYX_MARGIN_NAME(u"VE_WeightedAverageFragment_TileMargin"));
    }
    VE_WeightedAverageFragmentMarginFragment(const VE_WeightedAverageFragmentMarginFragment& other) = default;
    VE_WeightedAverageFragmentMarginFragment&
    operator=(const VE_WeightedAverageFragmentMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_WeightedAverageFragmentMarginFragment, u"VE_WeightedAverageFragmentMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_WeightedAverageFragmentMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
