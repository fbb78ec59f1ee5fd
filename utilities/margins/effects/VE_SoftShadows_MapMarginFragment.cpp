/*
 * Extends the previous script's margin by a softening width that a flag switches on or off. The
 * constructor declares the flag, the width and both margins, and Run combines them.
 */
#include "utilities/margins/effects/VE_SoftShadows_MapMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

VE_SoftShadows_MapMarginFragment::VE_SoftShadows_MapMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"previousScript_TileMargin"));
    M::AddInput(*this, VYX_MARGIN_NAME(u"SoftenFlag"), Devices::AParameter::eBool);
    M::AddInput(*this, VYX_MARGIN_NAME(u"Softness"), Devices::AParameter::eInt);
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"VE_SoftShadows_Map_TileMargin"));
}

bool VE_SoftShadows_MapMarginFragment::Run(void*)
{
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"previousScript_TileMargin"));
    // With the flag clear, the width is not read and the margin passes unchanged. With it set and
    // a width of 4, 2 by 3 becomes 6 by 7.
    const float s = M::ReadBool(*this, VYX_MARGIN_NAME(u"SoftenFlag"))
                        ? static_cast<float>(M::ReadInt(*this, VYX_MARGIN_NAME(u"Softness")))
                        : 0.0f;
    M::WriteMargin(*this, m.x + s, m.y + s);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
