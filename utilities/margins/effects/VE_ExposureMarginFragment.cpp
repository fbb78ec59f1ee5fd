/*
 * Carries a tile margin through an effect that adds no border of its own. The constructor declares
 * the parameters by name, and Run copies the incoming pair to the output.
 */
#include "utilities/margins/effects/VE_ExposureMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

VE_ExposureMarginFragment::VE_ExposureMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"input_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"VE_Exposure_TileMargin"));
}

bool VE_ExposureMarginFragment::Run(void*)
{
    // This name must match the one registered in the constructor.
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"input_TileMargin"));
    M::WriteMargin(*this, m.x, m.y);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
