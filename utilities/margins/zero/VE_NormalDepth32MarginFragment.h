/*
 * Derives a named fragment from EmptyMarginFragment so that this effect has a margin entry even
 * though the margin is zero.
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
// The margin of "VE_NormalDepth32": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_NormalDepth32MarginFragment : public EmptyMarginFragment
{
public:
    // Only the name is set; the margin's value is left to the base, so a change there reaches this
    // class too.
    VE_NormalDepth32MarginFragment() { Name(VYX_MARGIN_NAME(u"VE_NormalDepth32_TileMargin")); }
    VE_NormalDepth32MarginFragment(const VE_NormalDepth32MarginFragment& other) = default;
    VE_NormalDepth32MarginFragment& operator=(const VE_NormalDepth32MarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_NormalDepth32MarginFragment, u"VE_NormalDepth32MarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_NormalDepth32MarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
