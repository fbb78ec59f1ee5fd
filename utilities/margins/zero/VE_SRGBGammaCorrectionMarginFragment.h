/*
 * Lets this effect take part among the margin fragments with a zero margin, relying on
 * EmptyMarginFragment for everything except name and identity.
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
// The margin of "VE_SRGBGammaCorrection": it reads no neighbouring pixels, (0, 0).
class VYX_GRAPHICS_API VE_SRGBGammaCorrectionMarginFragment : public EmptyMarginFragment
{
public:
    // A per-pixel colour change needs only the pixel itself, which is why the empty base fits and
    // no sources are listed.
    VE_SRGBGammaCorrectionMarginFragment() { Name(VYX_MARGIN_NAME(u"VE_SRGBGammaCorrection_TileMargin")); }
    VE_SRGBGammaCorrectionMarginFragment(const VE_SRGBGammaCorrectionMarginFragment& other) = default;
    VE_SRGBGammaCorrectionMarginFragment&
    operator=(const VE_SRGBGammaCorrectionMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_SRGBGammaCorrectionMarginFragment, u"VE_SRGBGammaCorrectionMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_SRGBGammaCorrectionMarginFragment)
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
