/*
 * Widens one source margin by an integer parameter, the same amount on both axes.
 */
#include "utilities/margins/npr/NPR_VerticalHaloPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_VerticalHaloPassMarginFragment::NPR_VerticalHaloPassMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"mask_TileMargin"));
    // The default of 2 applies until another value is set, so a mask margin of 4 then gives 6.
    M::AddIntInput(*this, VYX_MARGIN_NAME(u"haloWidth"), 2);
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_VerticalHaloPass_TileMargin"));
}

bool NPR_VerticalHaloPassMarginFragment::Run(void*)
{
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"mask_TileMargin"));
    // The parameter is registered as an integer, so it is read as one and converted for the float
    // sum.
    const float w = static_cast<float>(M::ReadInt(*this, VYX_MARGIN_NAME(u"haloWidth")));
    M::WriteMargin(*this, m.x + w, m.y + w);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
