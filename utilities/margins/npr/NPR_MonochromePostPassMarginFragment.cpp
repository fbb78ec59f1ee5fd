/*
 * Hands the scene margin on with both components as they were read, because Run adds no width of
 * its own.
 */
#include "utilities/margins/npr/NPR_MonochromePostPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_MonochromePostPassMarginFragment::NPR_MonochromePostPassMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"scene_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_MonochromePostPass_TileMargin"));
}

bool NPR_MonochromePostPassMarginFragment::Run(void*)
{
    // The name has to match the input registered in the constructor; a margin of (16, 8) is
    // written out as (16, 8).
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"scene_TileMargin"));
    M::WriteMargin(*this, m.x, m.y);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
