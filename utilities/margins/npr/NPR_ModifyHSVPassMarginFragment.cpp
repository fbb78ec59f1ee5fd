/*
 * Forwards the scene's tile margin for a pass that asks for no extra pixels, through the input and
 * output the constructor declares.
 */
#include "utilities/margins/npr/NPR_ModifyHSVPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_ModifyHSVPassMarginFragment::NPR_ModifyHSVPassMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"scene_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_ModifyHSVPass_TileMargin"));
}

bool NPR_ModifyHSVPassMarginFragment::Run(void*)
{
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"scene_TileMargin"));
    // Both axes are written as read, so a margin of 0 by 3 stays 0 by 3.
    M::WriteMargin(*this, m.x, m.y);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
