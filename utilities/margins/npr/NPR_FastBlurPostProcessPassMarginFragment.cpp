/*
 * Combines the margins of both off-screen buffers, the previous layer and the input, then widens
 * the result by a fixed reach. Run looks up each source by the name the constructor gave it.
 */
#include "utilities/margins/npr/NPR_FastBlurPostProcessPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_FastBlurPostProcessPassMarginFragment::NPR_FastBlurPostProcessPassMarginFragment()
    : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"offScreenBufferA_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"offScreenBufferB_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"previousLayer_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"input_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_FastBlurPostProcessPass_TileMargin"));
}

bool NPR_FastBlurPostProcessPassMarginFragment::Run(void*)
{
    vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"offScreenBufferA_TileMargin"));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"offScreenBufferB_TileMargin")));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"previousLayer_TileMargin")));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"input_TileMargin")));
    // The reach is added once, after the maximum, so it does not build up per source: margins of
    // 2, 5, 0 and 3 on an axis give 5 + 7 = 12.
    M::WriteMargin(*this, m.x + 7.0f, m.y + 7.0f);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
