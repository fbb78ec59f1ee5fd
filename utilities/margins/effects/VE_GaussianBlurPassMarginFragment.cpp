/*
 * Widens a tile margin just enough to cover a blur radius. The constructor declares the radius,
 * the incoming margin and the output, and Run finds them again by name.
 */
#include "utilities/margins/effects/VE_GaussianBlurPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

VE_GaussianBlurPassMarginFragment::VE_GaussianBlurPassMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddInput(*this, VYX_MARGIN_NAME(u"gaussBlurRadius"), Devices::AParameter::eInt);
    M::AddInput(*this, VYX_MARGIN_NAME(u"input_TileMargin"), Devices::AParameter::eFloat2);
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"VE_GaussianBlurPass_TileMargin"));
}

bool VE_GaussianBlurPassMarginFragment::IsInitialized() const
{
    return Input(VYX_MARGIN_NAME(u"input_TileMargin")) && Output(M::TileMarginName());
}

bool VE_GaussianBlurPassMarginFragment::Run(void*)
{
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"input_TileMargin"));
    const float g = static_cast<float>(M::ReadInt(*this, VYX_MARGIN_NAME(u"gaussBlurRadius")));
    // Each axis is chosen on its own, so a margin of 3 by 8 with a radius of 5 gives 5 by 8.
    M::WriteMargin(*this, m.x > g ? m.x : g, m.y > g ? m.y : g);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
