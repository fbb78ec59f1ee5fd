/*
 * Takes the largest of three source margins and widens it by an amount derived from a float width,
 * which enters at about half its value and is read on every Run.
 */
#include "utilities/margins/npr/NPR_ZHaloPostPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_ZHaloPostPassMarginFragment::NPR_ZHaloPostPassMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"objid_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"depth_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"silID_TileMargin"));
    M::AddInput(*this, VYX_MARGIN_NAME(u"haloWidth"), Devices::AParameter::eFloat);
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_ZHaloPostPass_TileMargin"));
}

bool NPR_ZHaloPostPassMarginFragment::Run(void*)
{
    vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"objid_TileMargin"));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"depth_TileMargin")));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"silID_TileMargin")));
    // Adding 1 before halving gives 2 for a width of 3 and 2.5 for a width of 4; the fraction is
    // kept. A width of 0 still adds half a pixel.
    const float h = (M::ReadFloat(*this, VYX_MARGIN_NAME(u"haloWidth")) + 1.0f) * 0.5f;
    M::WriteMargin(*this, m.x + h, m.y + h);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
