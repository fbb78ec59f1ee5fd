/*
 * Adds three pixels per axis to the margin that the base class obtains from one source. Run
 * overrides the inherited version, so it has to write the result itself.
 */
#pragma once

#include <iterator>

#include "utilities/margins/BaseByPassMarginFragment.h"
#include "utilities/margins/MarginSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "VE_DOFDepthBlur": the largest margin of its sources, widened by 3 pixels.
class VYX_GRAPHICS_API VE_DOFDepthBlurMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_DOFDepthBlurMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_DOFDepthBlur_TileMargin"));
    }
    VE_DOFDepthBlurMarginFragment(const VE_DOFDepthBlurMarginFragment& other) = default;
    VE_DOFDepthBlurMarginFragment& operator=(const VE_DOFDepthBlurMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DOFDepthBlurMarginFragment, u"VE_DOFDepthBlurMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DOFDepthBlurMarginFragment)

    bool Run(void*) override
    {
        const vec2<float> m = MaxSourceMargin();
        // An addition and not a minimum of 3: m = (4, 0) is written as (7, 3). Taking the larger
        // value instead would drop this pass's pixels whenever the source margin was already 3 or
        // more.
        MarginSupport::WriteMargin(*this, m.x + 3.0f, m.y + 3.0f);
        return true;
    }

private:
    static constexpr const wchar* kInputs[] = {u"input"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
