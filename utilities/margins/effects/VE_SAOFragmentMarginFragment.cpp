/*
 * Raises a scene-buffer margin to a fixed minimum, reading the input the constructor declares and
 * writing the bounded pair.
 */
#include "utilities/margins/effects/VE_SAOFragmentMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

VE_SAOFragmentMarginFragment::VE_SAOFragmentMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"sceneBuffer_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"VE_SAOFragment_TileMargin"));
}

bool VE_SAOFragmentMarginFragment::Run(void*)
{
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"sceneBuffer_TileMargin"));
    // Floor sets a lower bound here and does not round down: 3 by 12 becomes 8 by 12.
    const vec2<float> f = M::Floor(m, 8.0f);
    M::WriteMargin(*this, f.x, f.y);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
