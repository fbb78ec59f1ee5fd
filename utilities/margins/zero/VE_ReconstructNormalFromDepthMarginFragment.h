/*
 * Connects this effect to the zero margin of EmptyMarginFragment; the constructor sets the name,
 * and the margin itself is not touched in this class.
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
// The margin of "VE_ReconstructNormalFromDepth": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_ReconstructNormalFromDepthMarginFragment : public EmptyMarginFragment
{
public:
    // Runs after the default-constructed base, which gets no sources, so the margins of the
    // effects that feed this one are not consulted by anything written here.
    VE_ReconstructNormalFromDepthMarginFragment()
    {
        Name(VYX_MARGIN_NAME(u"VE_ReconstructNormalFromDepth_TileMargin"));
    }
    VE_ReconstructNormalFromDepthMarginFragment(const VE_ReconstructNormalFromDepthMarginFragment& other) =
        default;
    VE_ReconstructNormalFromDepthMarginFragment&
    operator=(const VE_ReconstructNormalFromDepthMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_ReconstructNormalFromDepthMarginFragment,
                       u"VE_ReconstructNormalFromDepthMarginFragment", Devices::AProcFragment)
    VYX_CLONE_COPY(VE_ReconstructNormalFromDepthMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
