/*
 * Finds the margin that covers three sources and widens it by an adjustable halo. The constructor
 * declares the sources and the width with its default, and Run reads their current values.
 */
#include "utilities/margins/npr/NPR_GeometryMaskHaloPassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_GeometryMaskHaloPassMarginFragment::NPR_GeometryMaskHaloPassMarginFragment()
    : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"mask_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"lines_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"blur_TileMargin"));
    M::AddIntInput(*this, VYX_MARGIN_NAME(u"haloWidth"), 2);
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_GeometryMaskHaloPass_TileMargin"));
}

bool NPR_GeometryMaskHaloPassMarginFragment::Run(void*)
{
    vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"mask_TileMargin"));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"lines_TileMargin")));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"blur_TileMargin")));
    const float w = static_cast<float>(M::ReadInt(*this, VYX_MARGIN_NAME(u"haloWidth")));
    M::WriteMargin(*this, m.x + w, m.y + w);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
