/*
 * Reuses EmptyMarginFragment for one more effect, with a separate class so that it has its own
 * identity and margin name.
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
// The margin of "VE_DepthStencil": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_DepthStencilMarginFragment : public EmptyMarginFragment
{
public:
    VE_DepthStencilMarginFragment() { Name(VYX_MARGIN_NAME(u"VE_DepthStencil_TileMargin")); }
    // There are no data members here, so the defaulted copies amount to copying the base, name
    // included if the base stores it.
    VE_DepthStencilMarginFragment(const VE_DepthStencilMarginFragment& other) = default;
    VE_DepthStencilMarginFragment& operator=(const VE_DepthStencilMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DepthStencilMarginFragment, u"VE_DepthStencilMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DepthStencilMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
