/*
 * Wraps EmptyMarginFragment under a margin name of its own, keeping the inherited behaviour
 * unchanged.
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
// The margin of "NPR_LineMaskPass": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API NPR_LineMaskPassMarginFragment : public EmptyMarginFragment
{
public:
    // Naming happens after the base constructor has finished, so this name takes the place of one
    // set there. It is the only setting in which the constructor differs from the base.
    NPR_LineMaskPassMarginFragment() { Name(VYX_MARGIN_NAME(u"NPR_LineMaskPass_TileMargin")); }
    NPR_LineMaskPassMarginFragment(const NPR_LineMaskPassMarginFragment& other) = default;
    NPR_LineMaskPassMarginFragment& operator=(const NPR_LineMaskPassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(NPR_LineMaskPassMarginFragment, u"NPR_LineMaskPassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(NPR_LineMaskPassMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
