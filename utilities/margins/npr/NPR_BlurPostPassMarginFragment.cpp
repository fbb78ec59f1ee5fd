/*
 * Extends a tile margin by a blur width held as a float, using the parameters declared in the
 * constructor.
 */
#include "utilities/margins/npr/NPR_BlurPostPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_BlurPostPassMarginFragment::NPR_BlurPostPassMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"input_TileMargin"));
    M::AddInput(*this, VYX_MARGIN_NAME(u"blurWidth"), Devices::AParameter::eFloat);
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_BlurPostPass_TileMargin"));
}

bool NPR_BlurPostPassMarginFragment::Run(void*)
{
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"input_TileMargin"));
    const float w = M::ReadFloat(*this, VYX_MARGIN_NAME(u"blurWidth"));
    // The width is added to both axes without rounding, so 4 by 6 with a width of 2.5 gives 6.5 by
    // 8.5.
    M::WriteMargin(*this, m.x + w, m.y + w);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
