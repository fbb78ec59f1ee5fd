/*
 * Covers the wider of two source margins and adds an adjustable halo on both axes. The constructor
 * supplies the default width, and Run reads the current one.
 */
#include "utilities/margins/npr/NPR_HorizonHaloPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_HorizonHaloPassMarginFragment::NPR_HorizonHaloPassMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"mask_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"lines_TileMargin"));
    M::AddIntInput(*this, VYX_MARGIN_NAME(u"haloWidth"), 2);
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_HorizonHaloPass_TileMargin"));
}

bool NPR_HorizonHaloPassMarginFragment::Run(void*)
{
    vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"mask_TileMargin"));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"lines_TileMargin")));
    const float w = static_cast<float>(M::ReadInt(*this, VYX_MARGIN_NAME(u"haloWidth")));
    // The width comes on top of the maximum: 1 by 5 and 3 by 2 merge to 3 by 5, then become 5 by 7
    // at the default.
    M::WriteMargin(*this, m.x + w, m.y + w);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
