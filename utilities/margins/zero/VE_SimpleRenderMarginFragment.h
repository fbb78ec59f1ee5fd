/*
 * Gives this effect a margin fragment of its own by naming an otherwise unchanged
 * EmptyMarginFragment.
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
// The margin of "VE_SimpleRender": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_SimpleRenderMarginFragment : public EmptyMarginFragment
{
public:
    // The class has no Run of its own, so the constructor's one call is all that tells an instance
    // apart from a plain base object, besides its class identity.
    VE_SimpleRenderMarginFragment() { Name(VYX_MARGIN_NAME(u"VE_SimpleRender_TileMargin")); }
    VE_SimpleRenderMarginFragment(const VE_SimpleRenderMarginFragment& other) = default;
    VE_SimpleRenderMarginFragment& operator=(const VE_SimpleRenderMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_SimpleRenderMarginFragment, u"VE_SimpleRenderMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_SimpleRenderMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
