/*
 * Merges the margins of four sources into one that covers them all. The constructor declares one
 * input per source, and Run folds them into a running maximum.
 */
#include "utilities/margins/npr/NPR_EdgeCompositeMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_EdgeCompositeMarginFragment::NPR_EdgeCompositeMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"edge_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"silhouette_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"zhalo_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"scene_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_EdgeComposite_TileMargin"));
}

bool NPR_EdgeCompositeMarginFragment::Run(void*)
{
    vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"edge_TileMargin"));
    // The axes are compared separately, so the result can mix sources: 1 by 4 and 3 by 2 give 3 by
    // 4. The order of the sources does not change it.
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"silhouette_TileMargin")));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"zhalo_TileMargin")));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"scene_TileMargin")));
    M::WriteMargin(*this, m.x, m.y);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
