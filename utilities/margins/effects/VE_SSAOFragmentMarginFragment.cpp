/*
 * Derives a minimum margin from an integer blur setting and applies it to the scene buffer's
 * margin, leaving larger margins alone.
 */
#include "utilities/margins/effects/VE_SSAOFragmentMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

VE_SSAOFragmentMarginFragment::VE_SSAOFragmentMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddIntInput(*this, VYX_MARGIN_NAME(u"BlurAmount"), 3);
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"sceneBuffer_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"VE_SSAOFragment_TileMargin"));
}

bool VE_SSAOFragmentMarginFragment::Run(void*)
{
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"sceneBuffer_TileMargin"));
    // The default of 3 gives a bound of 4, so a margin of 2 by 9 becomes 4 by 9.
    const int b = M::ReadInt(*this, VYX_MARGIN_NAME(u"BlurAmount")) + 1;
    const vec2<float> f = M::Floor(m, static_cast<float>(b));
    M::WriteMargin(*this, f.x, f.y);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
