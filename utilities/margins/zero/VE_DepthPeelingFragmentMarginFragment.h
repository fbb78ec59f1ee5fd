/*
 * Publishes a zero margin for one effect: the value comes from EmptyMarginFragment, and the class
 * contributes the name and its class identity.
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
// The margin of "VE_DepthPeelingFragment": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_DepthPeelingFragmentMarginFragment : public EmptyMarginFragment
{
public:
    // No sources are passed on, unlike the fragments derived from BaseByPassMarginFragment, so
    // margins of earlier effects play no part in the set-up.
    VE_DepthPeelingFragmentMarginFragment() { Name(VYX_MARGIN_NAME(u"VE_DepthPeelingFragment_TileMargin")); }
    VE_DepthPeelingFragmentMarginFragment(const VE_DepthPeelingFragmentMarginFragment& other) = default;
    VE_DepthPeelingFragmentMarginFragment&
    operator=(const VE_DepthPeelingFragmentMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DepthPeelingFragmentMarginFragment, u"VE_DepthPeelingFragmentMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DepthPeelingFragmentMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
