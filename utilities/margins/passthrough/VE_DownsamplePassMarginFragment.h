/*
 * Computes a margin in two steps: the base class finds the largest margin among the listed
 * sources, and Run widens it before writing it out. Run replaces the base's version, so the
 * widening happens nowhere else.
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
// The margin of "VE_DownsamplePass": the largest margin of its sources, widened by 1 pixel.
class VYX_GRAPHICS_API VE_DownsamplePassMarginFragment : public BaseByPassMarginFragment
{
public:
    VE_DownsamplePassMarginFragment()
        : BaseByPassMarginFragment(kInputs, static_cast<int>(std::size(kInputs)))
    {
        Name(VYX_MARGIN_NAME(u"VE_DownsamplePass_TileMargin"));
    }
    VE_DownsamplePassMarginFragment(const VE_DownsamplePassMarginFragment& other) = default;
    VE_DownsamplePassMarginFragment& operator=(const VE_DownsamplePassMarginFragment& other) = default;

    VYX_CLASS_IDENTITY(VE_DownsamplePassMarginFragment, u"VE_DownsamplePassMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_DownsamplePassMarginFragment)

    bool Run(void*) override
    {
        // Both axes grow by the same pixel: a source maximum of (4, 2) is written as (5, 3), and
        // (0, 0) becomes (1, 1).
        const vec2<float> m = MaxSourceMargin();
        MarginSupport::WriteMargin(*this, m.x + 1.0f, m.y + 1.0f);
        return true;
    }

private:
    static constexpr const wchar* kInputs[] = {u"Source"};
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
