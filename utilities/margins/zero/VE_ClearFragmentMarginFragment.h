/*
 * Supplies a named zero margin by deriving from EmptyMarginFragment and setting nothing but the
 * name.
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
// The margin of "VE_ClearFragment": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_ClearFragmentMarginFragment : public EmptyMarginFragment
{
public:
    // If this effect ever came to sample around a pixel, a different base class would be needed,
    // since no source list or Run is given here.
    VE_ClearFragmentMarginFragment() { Name(VYX_MARGIN_NAME(u"VE_ClearFragment_TileMargin")); }
    VE_ClearFragmentMarginFragment(const VE_ClearFragmentMarginFragment& other) = default;
    VE_ClearFragmentMarginFragment& operator=(const VE_ClearFragmentMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_ClearFragmentMarginFragment, u"VE_ClearFragmentMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_ClearFragmentMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
