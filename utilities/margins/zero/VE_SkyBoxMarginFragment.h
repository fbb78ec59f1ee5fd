#pragma once

#include "utilities/margins/EmptyMarginFragment.h"
#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "VE_SkyBox": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_SkyBoxMarginFragment : public EmptyMarginFragment
{
public:
    VE_SkyBoxMarginFragment() { Name(VYX_MARGIN_NAME(u"VE_SkyBox_TileMargin")); }
    VE_SkyBoxMarginFragment(const VE_SkyBoxMarginFragment& other) = default;
    VE_SkyBoxMarginFragment& operator=(const VE_SkyBoxMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_SkyBoxMarginFragment, u"VE_SkyBoxMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_SkyBoxMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
