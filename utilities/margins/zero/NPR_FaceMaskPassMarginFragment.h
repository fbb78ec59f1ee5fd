/*
 * Gives the zero margin of EmptyMarginFragment a name for this effect; the class adds no state and
 * no calculation.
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
// The margin of "NPR_FaceMaskPass": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API NPR_FaceMaskPassMarginFragment : public EmptyMarginFragment
{
public:
    // The base is default-constructed, with no source list, because a margin of zero does not
    // depend on other margins.
    NPR_FaceMaskPassMarginFragment() { Name(VYX_MARGIN_NAME(u"NPR_FaceMaskPass_TileMargin")); }
    NPR_FaceMaskPassMarginFragment(const NPR_FaceMaskPassMarginFragment& other) = default;
    NPR_FaceMaskPassMarginFragment& operator=(const NPR_FaceMaskPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_FaceMaskPassMarginFragment, u"NPR_FaceMaskPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_FaceMaskPassMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
