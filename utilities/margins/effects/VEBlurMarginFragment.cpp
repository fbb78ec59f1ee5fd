/*
 * Widens the source margin by a blur's reach, on both axes alike. Run reads the two inputs the
 * constructor creates, and IsInitialized checks that they and the output exist.
 */
#include "utilities/margins/effects/VEBlurMarginFragment.h"

#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
namespace M = MarginSupport;

VEBlurMarginFragment::VEBlurMarginFragment() : AProcFragment(eCreatedInCode)
{
    // Both inputs are created without a default, unlike those made by AddMarginInput or
    // AddFloatInput.
    M::AddInput(*this, VYX_MARGIN_NAME(u"Size"), Devices::AParameter::eFloat);
    M::AddInput(*this, VYX_MARGIN_NAME(u"Source_TileMargin"), Devices::AParameter::eFloat2);
    M::AddMarginOutput(*this);
    Name(VYX_MARGIN_NAME(u"VE_Blur_TileMargin"));
}

bool VEBlurMarginFragment::IsInitialized() const
{
    return Input(VYX_MARGIN_NAME(u"Source_TileMargin")) && Input(VYX_MARGIN_NAME(u"Size")) &&
           Output(M::TileMarginName());
}

bool VEBlurMarginFragment::Run(void*)
{
    const vec2<float> m = M::ReadMargin(*this, VYX_MARGIN_NAME(u"Source_TileMargin"));
    // Size 5 gives 3, so a source margin of (2, 4) becomes (5, 7).
    const float s = (M::ReadFloat(*this, VYX_MARGIN_NAME(u"Size")) + 1.0f) * 0.5f;
    M::WriteMargin(*this, m.x + s, m.y + s);
    return true;
}
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
