/*
 * Reduces the margins of three targets to one: the constructor declares the inputs and the output,
 * and Run folds the values together pair by pair before its single write.
 */
#include "utilities/margins/npr/NPR_NormalDepthIDPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_NormalDepthIDPassMarginFragment::NPR_NormalDepthIDPassMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"idtarget_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"normtarget_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"perspdepthtarget_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_NormalDepthIDPass_TileMargin"));
}

bool NPR_NormalDepthIDPassMarginFragment::Run(void*)
{
    vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"idtarget_TileMargin"));
    // The margins compete rather than add up, so targets at 4, 9 and 6 on both axes give 9, not
    // 19.
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"normtarget_TileMargin")));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"perspdepthtarget_TileMargin")));
    M::WriteMargin(*this, m.x, m.y);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
