/*
 * Grows a single source margin by a constant one pixel on each axis, with no parameter to change
 * the amount.
 */
#include "utilities/margins/npr/NPR_SilhouetteOnlyPostPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_SilhouetteOnlyPostPassMarginFragment::NPR_SilhouetteOnlyPostPassMarginFragment()
    : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"objid_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_SilhouetteOnlyPostPass_TileMargin"));
}

bool NPR_SilhouetteOnlyPostPassMarginFragment::Run(void*)
{
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"objid_TileMargin"));
    // The extra pixel is added even to a zero margin: (0, 0) becomes (1, 1), and (4, 6) becomes
    // (5, 7).
    M::WriteMargin(*this, m.x + 1.0f, m.y + 1.0f);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
