/*
 * Relays one input margin to the output as it is, with the constructor declaring both ends and Run
 * copying between them.
 */
#include "utilities/margins/npr/NPR_PosterizePostPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_PosterizePostPassMarginFragment::NPR_PosterizePostPassMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"input_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_PosterizePostPass_TileMargin"));
}

bool NPR_PosterizePostPassMarginFragment::Run(void*)
{
    // The name read here must stay the same as the one registered in the constructor, or the two
    // no longer refer to one input.
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"input_TileMargin"));
    M::WriteMargin(*this, m.x, m.y);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
