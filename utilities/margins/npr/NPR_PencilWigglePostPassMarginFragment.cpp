/*
 * Takes the larger of two source margins and raises it to a fixed minimum before writing, so the
 * output can exceed both sources.
 */
#include "utilities/margins/npr/NPR_PencilWigglePostPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_PencilWigglePostPassMarginFragment::NPR_PencilWigglePostPassMarginFragment()
    : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"fill_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"edge_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_PencilWigglePostPass_TileMargin"));
}

bool NPR_PencilWigglePostPassMarginFragment::Run(void*)
{
    vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"fill_TileMargin"));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"edge_TileMargin")));
    // Floor sets a lower limit here and does not round down: sources of 5 and 12 give 20, while 5
    // and 32 give 32.
    const vec2<float> f = M::Floor(m, 20.0f);
    M::WriteMargin(*this, f.x, f.y);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
