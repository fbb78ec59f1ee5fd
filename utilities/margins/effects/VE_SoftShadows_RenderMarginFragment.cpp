/*
 * Accumulates the margins of two sources into one output, so a change in either source's margin
 * moves the result by the same amount.
 */
#include "utilities/margins/effects/VE_SoftShadows_RenderMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

VE_SoftShadows_RenderMarginFragment::VE_SoftShadows_RenderMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"previousScript_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"ShadowMap_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"VE_SoftShadows_Render_TileMargin"));
}

bool VE_SoftShadows_RenderMarginFragment::Run(void*)
{
    const vec2<float> a = M::ReadMargin(*this, VYX_MARGIN_NAME(u"previousScript_TileMargin"));
    const vec2<float> b = M::ReadMargin(*this, VYX_MARGIN_NAME(u"ShadowMap_TileMargin"));
    // The two are summed, not compared: 2 by 2 and 3 by 5 give 6 by 8 with the extra pixel.
    M::WriteMargin(*this, (a.x + b.x) + 1.0f, (a.y + b.y) + 1.0f);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
