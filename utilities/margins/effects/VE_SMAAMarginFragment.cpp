/*
 * Keeps a tile margin from dropping below a fixed minimum, with parameters declared in the
 * constructor and looked up by name in Run.
 */
#include "utilities/margins/effects/VE_SMAAMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

VE_SMAAMarginFragment::VE_SMAAMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"input_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"VE_SMAAMainPass_TileMargin"));
}

bool VE_SMAAMarginFragment::Run(void*)
{
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"input_TileMargin"));
    // A margin already above the bound keeps its size: 0 by 5 becomes 2 by 5.
    const vec2<float> f = M::Floor(m, 2.0f);
    M::WriteMargin(*this, f.x, f.y);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
