/*
 * Gathers the margin of four sources through the base class and widens it by two pixels on each
 * axis. The source names are handed over at construction, and Run does the rest each time it is
 * called.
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
// The margin of "VE_DOFBlendComplex": the largest margin of its sources, widened by 2 pixels.
class VYX_GRAPHICS_API VE_DOFBlendComplexMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_DOFBlendComplexMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_DOFBlendComplex_TileMargin"));
    }
    VE_DOFBlendComplexMarginFragment(const VE_DOFBlendComplexMarginFragment& other) = default;
    VE_DOFBlendComplexMarginFragment& operator=(const VE_DOFBlendComplexMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DOFBlendComplexMarginFragment, u"VE_DOFBlendComplexMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DOFBlendComplexMarginFragment)

    bool Run(void*) override
    {
        const vec2<float> m = MaxSourceMargin();
        // The width is added after the sources are combined, so it counts once and not once per
        // source: m = (5, 3) is written as (7, 5) although there are four.
        MarginSupport::WriteMargin(*this, m.x + 2.0f, m.y + 2.0f);
        return true;
    }

private:
    static constexpr const wchar* kInputs[] = {u"source", u"depthCOC", u"maxBlur", u"depthCOCBlur"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
