/*
 * Computes a bloom's reach from its blur radius and level switch, then outputs the larger of that
 * reach and the source margin on each axis. The two are not added together.
 */
#include "utilities/margins/effects/VE_BloomMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

VE_BloomMarginFragment::VE_BloomMarginFragment() : AProcFragment(eCreatedInCode)
{
    M::AddIntInput(*this, VYX_MARGIN_NAME(u"gaussBlurRadiusBloom"), 3);
    M::AddBoolInput(*this, VYX_MARGIN_NAME(u"level4Bloom"), false);
    M::AddMarginInput(*this, VYX_MARGIN_NAME(u"input_TileMargin"));
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"VE_Bloom_TileMargin"));
}

bool VE_BloomMarginFragment::Run(void*)
{
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"input_TileMargin"));
    const int r = M::ReadInt(*this, VYX_MARGIN_NAME(u"gaussBlurRadiusBloom"));
    const int factor = M::ReadBool(*this, VYX_MARGIN_NAME(u"level4Bloom")) ? 32 : 16;
    // The defaults give 16 * 3 = 48, so a source margin of (10, 60) becomes (48, 60); with
    // level4Bloom set, the reach is 96. Converting before multiplying avoids integer overflow for
    // a large radius.
    const float v = static_cast<float>(factor) * static_cast<float>(r);
    M::WriteMargin(*this, m.x > v ? m.x : v, m.y > v ? m.y : v);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
