/*
 * Declares a zero-margin fragment that takes its behaviour from EmptyMarginFragment and sets a
 * margin name for this effect during construction.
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
// The margin of "VE_DrawByMaterialFragment": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_DrawByMaterialFragmentMarginFragment : public EmptyMarginFragment
{
public:
    // The base part is complete before the body runs, so the name can be set here and stands over
    // one the base may have chosen.
    VE_DrawByMaterialFragmentMarginFragment()
    {
        Name(VYX_MARGIN_NAME(u"VE_DrawByMaterialFragment_TileMargin"));
    }
    VE_DrawByMaterialFragmentMarginFragment(const VE_DrawByMaterialFragmentMarginFragment& other) = default;
    VE_DrawByMaterialFragmentMarginFragment&
    operator=(const VE_DrawByMaterialFragmentMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DrawByMaterialFragmentMarginFragment, u"VE_DrawByMaterialFragmentMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DrawByMaterialFragmentMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
