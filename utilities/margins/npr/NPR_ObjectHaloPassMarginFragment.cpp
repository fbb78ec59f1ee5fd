/*
 * Widens the larger of two source margins by a halo width that is read on every Run, so the result
 * follows the parameter's current value.
 */
#include "utilities/margins/npr/NPR_ObjectHaloPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_ObjectHaloPassMarginFragment::NPR_ObjectHaloPassMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"objid_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"depth_TileMargin"));
    // A plain float parameter rather than a margin, registered with no default given here.
    M::AddInput(*this, VYX_MARGIN_NAME(u"haloWidth"), Devices::AParameter::eFloat);
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_ObjectHaloPass_TileMargin"));
}

bool NPR_ObjectHaloPassMarginFragment::Run(void*)
{
    vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"objid_TileMargin"));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"depth_TileMargin")));
    const float w = M::ReadFloat(*this, VYX_MARGIN_NAME(u"haloWidth"));
    // The width is added once, after the maximum: margins of 4 and 6 with a width of 3 give 9.
    M::WriteMargin(*this, m.x + w, m.y + w);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
