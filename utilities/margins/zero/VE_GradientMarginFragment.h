#pragma once

#include "utilities/margins/EmptyMarginFragment.h"
#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "VE_Gradient": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_GradientMarginFragment : public EmptyMarginFragment
{
public:
    VE_GradientMarginFragment() { Name(VYX_MARGIN_NAME(u"VE_Gradient_TileMargin")); }
    VE_GradientMarginFragment(const VE_GradientMarginFragment& other) = default;
    VE_GradientMarginFragment& operator=(const VE_GradientMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_GradientMarginFragment, u"VE_GradientMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_GradientMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
