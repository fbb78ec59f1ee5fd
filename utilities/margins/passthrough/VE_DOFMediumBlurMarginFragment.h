/*
 * Extends the margin of a single source by one pixel per axis. The base class is told the source
 * name at construction; Run then replaces the inherited evaluation with a read, an addition and a
 * write.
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
// The margin of "VE_DOFMediumBlur": the largest margin of its sources, widened by 1 pixel.
class VYX_GRAPHICS_API VE_DOFMediumBlurMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_DOFMediumBlurMarginFragment() : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_DOFMediumBlur_TileMargin"));
    }
    VE_DOFMediumBlurMarginFragment(const VE_DOFMediumBlurMarginFragment& other) = default;
    VE_DOFMediumBlurMarginFragment& operator=(const VE_DOFMediumBlurMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DOFMediumBlurMarginFragment, u"VE_DOFMediumBlurMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DOFMediumBlurMarginFragment)

    bool Run(void*) override
    {
        const vec2<float> m = MaxSourceMargin();
        // Each axis is widened from its own value, so unequal margins stay unequal: m = (6, 2) is
        // written as (7, 3). Run returns true whatever the values are.
        MarginSupport::WriteMargin(*this, m.x + 1.0f, m.y + 1.0f);
        return true;
    }

private:
    static constexpr const wchar* kInputs[] = {u"source"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
