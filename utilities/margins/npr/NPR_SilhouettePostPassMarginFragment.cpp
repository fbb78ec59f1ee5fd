/*
 * Adds two source margins together, axis by axis, and then one pixel more, so a rise in either
 * source raises the output by the same amount.
 */
#include "utilities/margins/npr/NPR_SilhouettePostPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_SilhouettePostPassMarginFragment::NPR_SilhouettePostPassMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"objid_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"depth_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_SilhouettePostPass_TileMargin"));
}

bool NPR_SilhouettePostPassMarginFragment::Run(void*)
{
    const vec2<float> a = M::ReadMargin(*this, VYX_MARGIN_NAME(u"objid_TileMargin"));
    const vec2<float> b = M::ReadMargin(*this, VYX_MARGIN_NAME(u"depth_TileMargin"));
    // This is a sum and not a maximum: margins of 3 and 5 give 9, where the larger one plus a
    // pixel would give 6.
    M::WriteMargin(*this, (a.x + b.x) + 1.0f, (a.y + b.y) + 1.0f);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
