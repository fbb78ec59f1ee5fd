/*
 * Merges the margins of five sources into one that is large enough for the most demanding of them.
 * The constructor registers the inputs, and Run keeps a running maximum over them and writes it
 * once at the end.
 */
#include "utilities/margins/npr/NPR_SelectionCompositePassMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

NPR_SelectionCompositePassMarginFragment::NPR_SelectionCompositePassMarginFragment()
    : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"mask_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"halo_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"lines_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"glow_TileMargin"));
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"vertices_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"NPR_SelectionCompositePass_TileMargin"));
}

bool NPR_SelectionCompositePassMarginFragment::Run(void*)
{
    vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"mask_TileMargin"));
    // Each step keeps the larger value so far: 2, 7, 3, 5 and 0 on both axes go 2, 7, 7, 7, 7. A
    // further source needs both an input in the constructor and a step here.
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"halo_TileMargin")));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"lines_TileMargin")));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"glow_TileMargin")));
    m = M::Max(m, M::ReadMargin(*this, VYX_MARGIN_NAME(u"vertices_TileMargin")));
    M::WriteMargin(*this, m.x, m.y);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
