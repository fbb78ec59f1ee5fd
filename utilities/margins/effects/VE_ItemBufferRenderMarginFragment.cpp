/*
 * Grows the item buffer's tile margin by a fixed amount on each axis, from the input the
 * constructor declares to the output.
 */
#include "utilities/margins/effects/VE_ItemBufferRenderMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

VE_ItemBufferRenderMarginFragment::VE_ItemBufferRenderMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"ItemBuffer_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"VE_ItemBufferRender_TileMargin"));
}

bool VE_ItemBufferRenderMarginFragment::Run(void*)
{
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"ItemBuffer_TileMargin"));
    // The pixel is added rather than used as a minimum: 0 by 4 becomes 1 by 5.
    M::WriteMargin(*this, m.x + 1.0f, m.y + 1.0f);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
